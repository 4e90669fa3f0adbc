/*
 * Answers ranking reads from Redis sorted sets through Lua scripts and falls back to PostgreSQL
 * when the index is unbuilt, unreachable or behind on this server's writes. Loaded builds the
 * index if there is none and starts a thread that sweeps at intervals. Offer and NameChanged write
 * straight to Redis, and a failed write raises a counter that sends reads to PostgreSQL until a
 * later sweep succeeds. Build and Sweep copy players from PostgreSQL; the built mark ties a
 * sweep's writes to the index it read, and the watermark says from which change number a sweep
 * reads.
 */
#include "services/gameserver/RedisRankings.h"

#include <cstdio>
#include <random>

#include "services/gameserver/PostgresStore.h"

namespace gameserver {

using shared_redis::RedisReply;
using shared_redis::RedisScript;
using Clock = std::chrono::steady_clock;

namespace {

// Rows read per sweep query, and how long a change number is re-read after it was first seen:
// longer than any group's transaction takes, so a change that committed after a higher-numbered
// one is still caught.
constexpr int kSweepBatch = 2000;
// At 2000 rows a batch, one sweep applies at most 100000 changes; a longer backlog is left to
// later sweeps.
constexpr int kSweepBatchesPerTick = 50;
constexpr auto kCommitLag = std::chrono::milliseconds(500);
// After a build, change numbers this far below the snapshot's highest are read again, for the
// groups still committing while the snapshot was taken.
constexpr std::int64_t kBuildMargin = 10000;
// Players per ZADD or HSET during a build, so that no single command has to carry the whole table.
constexpr std::size_t kBuildBatch = 1000;

// Ten digits fit any 32-bit id, and the padding makes byte order equal number order: 0000000009
// sorts before 0000000010, while a bare 9 would sort after 10.
std::string Member(UserId id) {
    char text[16];
    std::snprintf(text, sizeof text, "%010u", id);
    return text;
}

// Takes an integer reply, or a string that is a number to its last character, since sorted-set
// scores arrive as text. An empty string makes stod throw and gives no value; 12x fails the length
// test.
std::optional<std::int64_t> Number(const RedisReply& r) {
    if (r.kind == RedisReply::Kind::Integer) return r.integer;
    if (r.kind != RedisReply::Kind::String) return std::nullopt;
    try {
        std::size_t used = 0;
        double v = std::stod(r.text, &used);
        if (used != r.text.size()) return std::nullopt;
        return static_cast<std::int64_t>(v);
    } catch (...) {
        return std::nullopt;
    }
}

// Reverses Member: 0000000042 gives 42. Anything but one to ten decimal digits is refused, so a
// malformed member fails the read instead of turning into some player's id.
std::optional<UserId> IdOf(const RedisReply& r) {
    if (r.kind != RedisReply::Kind::String || r.text.empty() || r.text.size() > 10) {
        return std::nullopt;
    }
    std::int64_t id = 0;
    for (char c : r.text) {
        if (c < '0' || c > '9') return std::nullopt;
        id = id * 10 + (c - '0');
    }
    return static_cast<UserId>(id);
}

// Rows as the scripts return them: member, negated score, name, ...
bool ParseRows(const std::vector<RedisReply>& items, std::size_t from, std::vector<RankRow>* out) {
    out->clear();
    // A row is three items, so a remainder means a malformed reply. Around passes from = 1 to step
    // over the rank. After a false return, out may hold part of the rows and must not be used.
    if ((items.size() - from) % 3 != 0) return false;
    for (std::size_t i = from; i + 2 < items.size(); i += 3) {
        auto id = IdOf(items[i]);
        auto score = Number(items[i + 1]);
        if (!id || !score || items[i + 2].kind != RedisReply::Kind::String) return false;
        // Undoes the negation: a best time of 12340 ms has the score 17660 and is stored as
        // -17660.
        out->push_back({*id, static_cast<std::int32_t>(-*score), items[i + 2].text});
    }
    return true;
}

// Four 32-bit values print as 32 hex digits, and the last byte ends the string. Build uses the
// token as its lock value and then as the built mark, which is how a sweep can tell one build from
// the next.
std::string RandomToken() {
    std::random_device rd;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
    return text;
}

// KEYS for the reads: the built mark, the board's set, the names.
constexpr const char* kRowsLua = R"lua(
local function rows(out, r)
  for i = 1, #r, 2 do
    out[#out + 1] = r[i]
    out[#out + 1] = r[i + 1]
    out[#out + 1] = redis.call('HGET', KEYS[3], r[i]) or ''
  end
  return out
end
)lua";

// Has three answers: false, which arrives as a nil reply, when no index is built; an empty array
// when the player has no score; one item otherwise.
const RedisScript kScore(R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return false end
local s = redis.call('ZSCORE', KEYS[2], ARGV[1])
if not s then return {} end
return {s}
)lua");

// Counts the stored scores strictly below the player's, which are the strictly better ones. With
// -500, -500 and -400 stored, both players at -500 get rank 1 and the one at -400 gets rank 3.
const RedisScript kRank(R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return false end
local s = redis.call('ZSCORE', KEYS[2], ARGV[1])
if not s then return 0 end
return 1 + redis.call('ZCOUNT', KEYS[2], '-inf', '(' .. s)
)lua");

const RedisScript kTop(std::string(kRowsLua) + R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return false end
return rows({}, redis.call('ZRANGE', KEYS[2], 0, tonumber(ARGV[1]) - 1, 'WITHSCORES'))
)lua");

// The window starts half a limit before the player and is then moved inside the table. With 10
// players and a limit of 5, position 9 gives start 7, lowered to 5; position 1 gives -1, raised to
// 0. The clamp to 0 comes last because a table shorter than the limit makes size - limit negative.
const RedisScript kAround(std::string(kRowsLua) + R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return false end
local s = redis.call('ZSCORE', KEYS[2], ARGV[1])
if not s then return {0} end
local rank = 1 + redis.call('ZCOUNT', KEYS[2], '-inf', '(' .. s)
local pos = redis.call('ZRANK', KEYS[2], ARGV[1])
local size = redis.call('ZCARD', KEYS[2])
local limit = tonumber(ARGV[2])
local start = pos - math.floor(limit / 2)
if start > size - limit then start = size - limit end
if start < 0 then start = 0 end
return rows({rank}, redis.call('ZRANGE', KEYS[2], start, start + limit - 1, 'WITHSCORES'))
)lua");

// KEYS: the board's set. ARGV: member, negated score. Keeps the better (lower) stored score.
const RedisScript kOffer(R"lua(
redis.call('ZADD', KEYS[1], 'LT', ARGV[2], ARGV[1])
return redis.call('ZSCORE', KEYS[1], ARGV[1])
)lua");

// KEYS: built mark, time, wins, names, watermark. ARGV: the build's mark, the new watermark
// ('' = keep), then per player: member, negated time score, negated win count, name ('' = none).
// Applied only to the build that was read, so nothing lands in an index lost meanwhile.
const RedisScript kApply(R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
for i = 3, #ARGV, 4 do
  if ARGV[i + 1] ~= '' then redis.call('ZADD', KEYS[2], 'LT', ARGV[i + 1], ARGV[i]) end
  if ARGV[i + 2] ~= '' then redis.call('ZADD', KEYS[3], 'LT', ARGV[i + 2], ARGV[i]) end
  if ARGV[i + 3] ~= '' then
    redis.call('HSET', KEYS[4], ARGV[i], ARGV[i + 3])
  else
    redis.call('HDEL', KEYS[4], ARGV[i])
  end
end
if ARGV[2] ~= '' then
  local held = tonumber(redis.call('GET', KEYS[5]) or '0')
  if tonumber(ARGV[2]) > held then redis.call('SET', KEYS[5], ARGV[2]) end
end
return 1
)lua");

// KEYS: time, wins, names, new time, new wins, new names, built mark, watermark, lock.
// ARGV: the lock's token, the watermark. Merges the new sets with what arrived meanwhile.
const RedisScript kFinishBuild(R"lua(
if redis.call('GET', KEYS[9]) ~= ARGV[1] then return 0 end
redis.call('ZUNIONSTORE', KEYS[1], 2, KEYS[1], KEYS[4], 'AGGREGATE', 'MIN')
redis.call('ZUNIONSTORE', KEYS[2], 2, KEYS[2], KEYS[5], 'AGGREGATE', 'MIN')
if redis.call('EXISTS', KEYS[6]) == 1 then
  redis.call('RENAME', KEYS[6], KEYS[3])
else
  redis.call('DEL', KEYS[3])
end
redis.call('DEL', KEYS[4], KEYS[5], KEYS[9])
redis.call('SET', KEYS[7], ARGV[1])
redis.call('SET', KEYS[8], ARGV[2])
return 1
)lua");

}  // namespace

// The pool is copied into pool_, not moved, because fallback_ is initialised from the same
// parameter afterwards.
RedisRankings::RedisRankings(std::shared_ptr<shared_redis::RedisClient> redis,
                             std::shared_ptr<PgPool> pool, RedisIndexOptions options)
    : redis_(std::move(redis)), pool_(pool), options_(std::move(options)), fallback_(pool) {}

// Setting the flag under stopMutex_ keeps the sweeper from missing the wake-up between its test
// and its wait. The join lets a running sweep finish before the members it uses go away.
RedisRankings::~RedisRankings() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopWake_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
}

bool RedisRankings::Loaded(std::string*) {
    // Without Redis the server still answers (from PostgreSQL); the sweeper builds later.
    const auto until = Clock::now() + options_.buildWait;
    // Ends when the index exists, this server has built it, Redis fails or the wait runs out.
    while (Clock::now() < until) {
        auto built = redis_->Command({"EXISTS", Key("built")});
        if (!built || built->IsError()) break;
        if (built->integer == 1 || Build()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // another server builds
    }
    // Assigning to a std::thread that is still joinable ends the process, so a second call must
    // not start another sweeper.
    if (!sweeper_.joinable()) sweeper_ = std::thread([this] { RunSweeper(); });
    return true;
}

std::optional<RedisReply> RedisRankings::Read(const RedisScript& script, Board board,
                                              std::vector<std::string> args) {
    if (writeFailures_.load() != sweptFailures_.load() || !redis_->Reachable()) {
        fallbacks_.fetch_add(1);
        return std::nullopt;
    }
    auto r = script.Run(*redis_, {Key("built"), SetKey(board), Key("names")}, args);
    // Nil is the scripts' sign that the built mark is absent; without this test an index still
    // being filled would pass for a complete ranking.
    if (!r || r->IsError() || r->IsNil()) {
        fallbacks_.fetch_add(1);
        return std::nullopt;
    }
    return r;
}

bool RedisRankings::ScoreOf(Board board, UserId user, std::optional<std::int32_t>* score) {
    auto r = Read(kScore, board, {Member(user)});
    if (r && r->kind == RedisReply::Kind::Array && r->items.size() <= 1) {
        score->reset();
        // An empty array is a real answer, no score, and needs no second look in PostgreSQL.
        if (r->items.empty()) return true;
        if (auto v = Number(r->items[0])) {
            *score = static_cast<std::int32_t>(-*v);
            return true;
        }
    }
    return fallback_.ScoreOf(board, user, score);
}

bool RedisRankings::RankOf(Board board, UserId user, std::int64_t* rank) {
    auto r = Read(kRank, board, {Member(user)});
    if (r && r->kind == RedisReply::Kind::Integer) {
        *rank = r->integer;
        return true;
    }
    return fallback_.RankOf(board, user, rank);
}

bool RedisRankings::Top(Board board, int limit, std::vector<RankRow>* rows) {
    auto r = Read(kTop, board, {std::to_string(limit)});
    if (r && r->kind == RedisReply::Kind::Array && ParseRows(r->items, 0, rows)) return true;
    return fallback_.Top(board, limit, rows);
}

bool RedisRankings::Around(Board board, UserId user, int limit, std::vector<RankRow>* rows,
                           std::int64_t* rank) {
    // A limit of 0 could make the script's end index -1, which ZRANGE reads as the last element,
    // so the whole set would come back.
    if (limit > 0) {
        auto r = Read(kAround, board, {Member(user), std::to_string(limit)});
        if (r && r->kind == RedisReply::Kind::Array && !r->items.empty() &&
            r->items[0].kind == RedisReply::Kind::Integer && ParseRows(r->items, 1, rows)) {
            *rank = r->items[0].integer;
            return true;
        }
    }
    return fallback_.Around(board, user, limit, rows, rank);
}

void RedisRankings::WriteFailed() {
    // Until a sweep has read PostgreSQL again, this server's reads do not trust the index.
    writeFailures_.fetch_add(1);
}

// The script replies with the score held after the write. If 17000 is held and 16500 offered,
// -16500 is not lower than -17000, so LT leaves the set alone and 17000 is returned.
std::int32_t RedisRankings::Offer(Board board, UserId user, std::int32_t score) {
    auto r = kOffer.Run(*redis_, {SetKey(board)}, {Member(user), std::to_string(-score)});
    if (r && !r->IsError()) {
        if (auto v = Number(*r)) return static_cast<std::int32_t>(-*v);
    }
    WriteFailed();
    return fallback_.Offer(board, user, score);
}

void RedisRankings::NameChanged(UserId user, const std::string& name) {
    auto r = name.empty() ? redis_->Command({"HDEL", Key("names"), Member(user)})
                          : redis_->Command({"HSET", Key("names"), Member(user), name});
    if (!r || r->IsError()) WriteFailed();
}

// Fills three separate keys from PostgreSQL while the live ones stay in use, then lets
// kFinishBuild switch over in one atomic script. Returns false when the lock is taken or a step
// fails; the built mark is then not set by this call.
bool RedisRankings::Build() {
    shared_redis::RedisClient& redis = options_.bulk ? *options_.bulk : *redis_;
    const std::string token = RandomToken();
    // NX gives the lock to one server, and the two-minute expiry frees it if that server dies. A
    // refused NX replies nil, not a status.
    auto lock = redis.Command({"SET", Key("building"), token, "NX", "PX", "120000"});
    if (!lock || lock->kind != RedisReply::Kind::Status) return false;  // another server builds
    const std::string newTime = Key("build:time");
    const std::string newWins = Key("build:wins");
    const std::string newNames = Key("build:names");
    // A build that died may have left rows here, which would otherwise be merged into the new
    // index.
    bool ok = redis.Command({"DEL", newTime, newWins, newNames}).has_value();
    std::vector<std::string> times{"ZADD", newTime};
    std::vector<std::string> wins{"ZADD", newWins};
    std::vector<std::string> names{"HSET", newNames};
    // Each command starts with two words and gains two per player, so it is sent at 2002 words. A
    // forced flush still needs one pair, because Redis rejects the command without any. The buffer
    // is cut back even after a failure, so it cannot grow.
    auto flush = [&](std::vector<std::string>& cmd, bool force) {
        if (cmd.size() < 2 + 2 * (force ? 1 : kBuildBatch)) return;
        if (ok) {
            auto r = redis.Command(cmd);
            ok = r && !r->IsError();
        }
        cmd.resize(2);
    };
    std::int64_t maxChange = 0;
    {
        auto conn = pool_->Get();
        ok = ok && conn &&
             ForEachPlayerChange(
                 *conn,
                 [&](const PlayerRow& p, std::int64_t) {
                     if (!ok) return;
                     const std::string m = Member(p.id);
                     if (p.timeScore) times.insert(times.end(), {std::to_string(-*p.timeScore), m});
                     if (p.winScore) wins.insert(wins.end(), {std::to_string(-*p.winScore), m});
                     if (!p.name.empty()) names.insert(names.end(), {m, p.name});
                     flush(times, false);
                     flush(wins, false);
                     flush(names, false);
                 },
                 &maxChange);
    }
    flush(times, true);
    flush(wins, true);
    flush(names, true);
    // The watermark starts 10000 below the highest change read: 25000 gives 15000, and 4000 is
    // held at 0. The script refuses if the lock no longer carries this token, as after its expiry.
    if (ok) {
        auto r = kFinishBuild.Run(
            redis,
            {Key("time"), Key("wins"), Key("names"), newTime, newWins, newNames, Key("built"),
             Key("seq"), Key("building")},
            {token, std::to_string(std::max<std::int64_t>(0, maxChange - kBuildMargin))});
        ok = r && r->kind == RedisReply::Kind::Integer && r->integer == 1;
    }
    if (!ok) {
        redis.Command({"DEL", newTime, newWins, newNames});
        // Let another server try at once rather than after the lock's time-out.
        redis.Command({"DEL", Key("building")});
        return false;
    }
    builds_.fetch_add(1);
    return true;
}

bool RedisRankings::Sweep() {
    std::lock_guard lock(sweepMutex_);
    // Taken before any read, so a write that fails during this sweep leaves the two counters
    // unequal and reads stay on PostgreSQL until another sweep.
    const std::uint64_t failuresBefore = writeFailures_.load();
    auto state = redis_->Pipeline({{"GET", Key("built")}, {"GET", Key("seq")}});
    if (!state || (*state)[0].IsError() || (*state)[1].IsError()) return false;
    if ((*state)[0].IsNil()) {
        if (!Build()) return false;
        sweptFailures_.store(failuresBefore);
        return true;
    }
    const std::string built = (*state)[0].text;
    // Without a watermark the sweep starts from 0. Reading a row twice does no harm, since scores
    // only improve and names are simply set again.
    std::int64_t from = (*state)[1].IsNil() ? 0 : Number((*state)[1]).value_or(0);
    std::int64_t highest = from;
    auto conn = pool_->Get();
    if (!conn) return false;
    for (int batch = 0; batch < kSweepBatchesPerTick; ++batch) {
        auto r = conn->Run("sweep",
                           "SELECT id, time_score, win_score, name, change_seq FROM users "
                           "WHERE change_seq > $1 ORDER BY change_seq LIMIT $2",
                           PgParams().Int(from).Int(kSweepBatch));
        if (!r.Ok()) return false;
        if (r.Rows() == 0) break;
        // The empty second argument leaves the watermark alone; it moves only at the end, once the
        // numbers have settled.
        std::vector<std::string> args{built, ""};
        for (int i = 0; i < r.Rows(); ++i) {
            args.push_back(Member(static_cast<UserId>(r.Int(i, 0))));
            args.push_back(r.IsNull(i, 1) ? "" : std::to_string(-r.Int(i, 1)));
            args.push_back(r.IsNull(i, 2) ? "" : std::to_string(-r.Int(i, 2)));
            args.push_back(r.Bytes(i, 3));
            from = std::max(from, r.Int(i, 4));
        }
        auto applied = kApply.Run(
            *redis_, {Key("built"), Key("time"), Key("wins"), Key("names"), Key("seq")}, args);
        // A reply of 0 means the built mark changed since it was read. Returning here leaves
        // sweptFailures_ as it was, so distrust of the index remains.
        if (!applied || applied->kind != RedisReply::Kind::Integer || applied->integer != 1) {
            return false;
        }
        sweptRows_.fetch_add(static_cast<std::uint64_t>(r.Rows()));
        highest = from;
        if (r.Rows() < kSweepBatch) break;
    }
    // The watermark moves only to numbers seen long enough ago that every lower-numbered change
    // has committed.
    const auto now = Clock::now();
    // Entries are in time order, so the loop pops from the front until it meets one younger than
    // the lag. A number seen now can therefore become the watermark only in a later sweep.
    seen_.emplace_back(now, highest);
    std::int64_t settled = -1;
    while (!seen_.empty() && now - seen_.front().first >= kCommitLag) {
        settled = std::max(settled, seen_.front().second);
        seen_.pop_front();
    }
    if (settled > 0) {
        // Sends no players, just the new watermark. The reply can be ignored: if this fails, the
        // next sweep starts lower and reads some rows again.
        kApply.Run(*redis_, {Key("built"), Key("time"), Key("wins"), Key("names"), Key("seq")},
                   {built, std::to_string(settled)});
    }
    sweptFailures_.store(failuresBefore);
    return true;
}

void RedisRankings::SweepNow() {
    Sweep();
}

// Waits one interval before each sweep. The mutex is released while Sweep runs, so the destructor
// can set stopping_ without waiting for the database work.
void RedisRankings::RunSweeper() {
    std::unique_lock lock(stopMutex_);
    while (!stopping_) {
        stopWake_.wait_for(lock, options_.sweepEvery, [&] { return stopping_; });
        if (stopping_) break;
        lock.unlock();
        Sweep();
        lock.lock();
    }
}

nlohmann::json RedisRankings::Status() {
    return {{"index", "redis"},
            {"redisReachable", redis_->Reachable()},
            {"redisFailures", redis_->Failures()},
            {"builds", builds_.load()},
            {"fallbacks", fallbacks_.load()},
            {"sweptRows", sweptRows_.load()},
            {"postgresQueries", fallback_.Queries()}};
}

}  // namespace gameserver
