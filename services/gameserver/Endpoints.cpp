/*
 * Implements the API's endpoints and the table that maps file names to them. Handlers parse their
 * text fields first and return an error code at the first bad one. Reads of the rankings fill the
 * reply and return at once, while storage work is returned as a `write` for the writer's thread,
 * with a `committed` step that updates memory and the reply afterwards. Data passed between those
 * two steps lives in shared pointers or in captured copies, because both run after the handler has
 * returned.
 */
#include "services/gameserver/Endpoints.h"

#include <chrono>
#include <climits>
#include <memory>

#include "services/gameserver/Form.h"
#include "services/gameserver/GameServer.h"
#include "services/gameserver/ReplayEndpoint.h"
#include "services/gameserver/SharedGuard.h"

namespace gameserver {

using nlohmann::json;

namespace {
// Wall-clock time, in whole seconds since the epoch.
std::int64_t NowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
// With neither a write nor a committed step, the error is answered at once.
Outcome Fail(int err) {
    return {err, nullptr, nullptr};
}
}  // namespace

struct Endpoints::Handlers {
    // Treats each id from 1 up to the highest one seen as an existing player, so the usual check
    // is one atomic load. The store is asked for its maximum only when the id lies above the
    // cached one and other servers share the storage.
    static std::optional<UserId> KnownUser(GameServer& s, const std::string& text) {
        auto id = ParseInt(text, 1, INT32_MAX);
        if (!id) return std::nullopt;
        auto user = static_cast<UserId>(*id);
        if (user > s.maxUserId_.load() && s.store_->SharedWithOtherServers()) {
            // Another server may have just created this player.
            UserId now = s.store_->MaxUserId();
            UserId seen = s.maxUserId_.load();
            // Raises the maximum without ever lowering it. If this thread wants 12 while another
            // has just stored 15, the failed exchange reloads `seen` with 15 and the loop ends; a
            // plain store would put 12 back.
            while (seen < now && !s.maxUserId_.compare_exchange_weak(seen, now)) {
            }
        }
        if (user > s.maxUserId_.load()) return std::nullopt;
        return user;
    }

    // Separates text that is no number (kBadNumber) from a number that names no player
    // (kUnknownUser). "0" and values above INT32_MAX therefore give kUnknownUser. *out is set only
    // on success.
    static bool ParseUser(GameServer& s, const std::string& text, UserId* out, int* err) {
        if (!ParseInt(text, 0, INT64_MAX)) {
            *err = kBadNumber;
            return false;
        }
        auto id = KnownUser(s, text);
        if (!id) {
            *err = kUnknownUser;
            return false;
        }
        *out = *id;
        return true;
    }

    // A write whose only result is its errcd.
    template <class F>
    static Outcome Write(F&& f) {
        // The callable is moved into the closure because it runs later, on the writer's thread; it
        // must therefore capture values and not references to the handler's locals.
        return {kOk,
                [f = std::forward<F>(f)](GameStore& st) { return f(st) ? kOk : kStorageFailure; },
                nullptr};
    }

    static Outcome NewUid(GameServer& s, const Values& v, json&) {
        auto lang = ParseInt(v[2], 0, 1);
        if (!lang) return Fail(kBadNumber);
        NewUser user{TruncateUtf8(v[0], 128), TruncateUtf8(v[1], 128), *lang == 1};
        // Carries the new id from the write to the committed step. The write fills it inside the
        // transaction, and it is read only once that transaction has committed.
        auto id = std::make_shared<UserId>(0);
        Outcome o;
        o.write = [user, id](GameStore& st) {
            auto created = st.CreateUser(user);
            if (!created) return static_cast<int>(kStorageFailure);
            *id = *created;
            return static_cast<int>(kOk);
        };
        o.committed = [&s, id](json& out) {
            // Raised only after the commit, so this server does not accept an id whose row might
            // still be rolled back. KnownUser may raise the same maximum from another thread,
            // hence the same exchange loop.
            UserId seen = s.maxUserId_.load();
            while (seen < *id && !s.maxUserId_.compare_exchange_weak(seen, *id)) {
            }
            const std::int64_t now = NowSeconds();
            // The pace starts at registration, with the same second given to the local record and,
            // when there is one, the shared guard.
            s.winPace_.Mark(*id, now);
            if (s.shared_) s.shared_->PaceStarts(*id, now);
            out["userid"] = std::to_string(*id);
        };
        return o;
    }

    static Outcome LoginLog(GameServer& s, const Values& v, json&) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return Fail(err);
        // The bounds are those of int32, negative values included, so the casts below lose
        // nothing.
        auto plays = ParseInt(v[1], INT32_MIN, INT32_MAX);
        auto coins = ParseInt(v[2], INT32_MIN, INT32_MAX);
        auto levels = ParseInt(v[3], INT32_MIN, INT32_MAX);
        if (!plays || !coins || !levels) return Fail(kBadNumber);
        LoginRecord r{user, static_cast<std::int32_t>(*plays), static_cast<std::int32_t>(*coins),
                      static_cast<std::int32_t>(*levels)};
        return Write([r](GameStore& st) { return st.AddLogin(r); });
    }

    // `held`: the player's score on the board.
    static Outcome Entry(GameServer& s, Board board, UserId user, std::int32_t score,
                         std::optional<std::int32_t> held, json& out,
                         std::function<void()> afterRise = nullptr) {
        // An equal score is not a rise: 7 offered against a held 7 is answered here with retcode 0
        // and no write. A player without a score has no `held`, so even a first score of 0 goes on
        // to the store.
        if (held && *held >= score) {
            out["score"] = *held;
            out["retcode"] = 0;  // the held score was at least as good
            return {};
        }
        // Database first: if it refuses, the rankings (what players see) stay as they were.
        Outcome o = Write(
            [board, user, score](GameStore& st) { return st.OfferScore(board, user, score); });
        // Runs only after a successful commit. The reply carries the score that Offer returns,
        // which need not be the one sent if another request came in between.
        o.committed = [&s, board, user, score, afterRise](json& reply) {
            reply["score"] = s.rankings_->Offer(board, user, score);
            reply["retcode"] = 1;
            if (afterRise) afterRise();
        };
        return o;
    }

    static Outcome EntryTime(GameServer& s, const Values& v, json& out) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return Fail(err);
        // The upper bound keeps kTimeBase - ms from going negative below.
        auto ms = ParseInt(v[1], 1, kTimeBase);
        if (!ms) return Fail(kBadNumber);
        // A well-formed time that is too short gets its own error code, apart from kBadNumber.
        if (*ms < FastestPossibleTimeMs()) return Fail(kImplausible);
        std::optional<std::int32_t> held;
        if (!s.rankings_->ScoreOf(Board::Time, user, &held)) return Fail(kStorageFailure);
        // Boards rank higher scores first, so a time is stored as its distance from kTimeBase: a
        // run 100 ms faster scores 100 more, and Entry can compare both boards alike.
        return Entry(s, Board::Time, user, kTimeBase - static_cast<std::int32_t>(*ms), held, out);
    }

    static Outcome EntryWin(GameServer& s, const Values& v, json& out) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return Fail(err);
        auto wins = ParseInt(v[1], 0, kMaxWins);
        if (!wins) return Fail(kBadNumber);
        auto offered = static_cast<std::int32_t>(*wins);
        std::optional<std::int32_t> heldScore;
        if (!s.rankings_->ScoreOf(Board::Wins, user, &heldScore)) return Fail(kStorageFailure);
        // No score counts as 0 wins for the rise, but Entry still gets the empty optional. A first
        // entry of 0 wins is thus written without a rise to judge, while a first entry of 3 is a
        // rise from 0 to 3.
        const std::int32_t held = heldScore.value_or(0);
        // Taken once, so the rise to be judged and the mark made after the commit carry the same
        // time, however long the write waits in the queue.
        const std::int64_t now = NowSeconds();
        Outcome o = Entry(s, Board::Wins, user, offered, heldScore, out,
                          [&s, user, now] { s.winPace_.Mark(user, now); });
        // The pace is judged with the "rand", once the request is otherwise sound.
        if (o.write && offered > held) o.rise = WinRise{user, held, offered, now};
        return o;
    }

    // Answered from the rankings without a write. `rank` is 64-bit and is sent only when RankOf
    // succeeds.
    static Outcome Rank(GameServer& s, Board board, const Values& v, json& out) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return Fail(err);
        std::int64_t rank = 0;
        if (!s.rankings_->RankOf(board, user, &rank)) return Fail(kStorageFailure);
        out["userrank"] = rank;
        return {};
    }
    static Outcome RankTime(GameServer& s, const Values& v, json& out) {
        return Rank(s, Board::Time, v, out);
    }
    static Outcome RankWin(GameServer& s, const Values& v, json& out) {
        return Rank(s, Board::Wins, v, out);
    }

    static Outcome List(GameServer& s, Board board, const Values& v, json& out) {
        auto limit = ParseInt(v[1], 1, kMaxListRows);
        // The id is checked as a number here for both branches, so a malformed one is kBadNumber
        // before any rows are read.
        if (!ParseInt(v[0], 0, INT64_MAX) || !limit) return Fail(kBadNumber);
        std::vector<RankRow> rows;
        std::int64_t rank = 0;
        if (v[0] == "0") {
            // A list without a player: the top rows, and no rank (the game ranks them itself).
            const int extra = board == Board::Time ? ReplayEndpoint::ExtraTopRows(s) : 0;
            // The time board may ask for more rows than the client did: a limit of 10 with 2 extra
            // fetches 12. MarkTimeRows below is given the original limit along with those rows.
            if (!s.rankings_->Top(board, static_cast<int>(*limit) + extra, &rows)) {
                return Fail(kStorageFailure);
            }
        } else {
            int err = kOk;
            UserId user;
            if (!ParseUser(s, v[0], &user, &err)) return Fail(err);
            if (!s.rankings_->Around(board, user, static_cast<int>(*limit), &rows, &rank)) {
                return Fail(kStorageFailure);
            }
        }
        if (board == Board::Time)
            ReplayEndpoint::MarkTimeRows(s, v[0] == "0", static_cast<int>(*limit), rows, out);
        // Three parallel lists in which position i is the same player, filled in one loop to keep
        // them aligned. Starting from json::array() makes an empty result [] and not null.
        json ids = json::array();
        json scores = json::array();
        json names = json::array();
        for (auto& r : rows) {
            ids.push_back(r.id);
            scores.push_back(r.score);
            // Moving is fine because `rows` is not read again after this loop.
            names.push_back(std::move(r.name));
        }
        out["userrank"] = rank;
        out["list_userid"] = std::move(ids);
        out["list_score"] = std::move(scores);
        out["list_username"] = std::move(names);
        return {};
    }
    static Outcome ListTime(GameServer& s, const Values& v, json& out) {
        return List(s, Board::Time, v, out);
    }
    static Outcome ListWin(GameServer& s, const Values& v, json& out) {
        return List(s, Board::Wins, v, out);
    }

    static Outcome UpdateName(GameServer& s, const Values& v, json&) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return Fail(err);
        // Shortened once, before anything uses it, so the store, the rankings and the reply all
        // get the same name.
        std::string name = TruncateUtf8(v[1], kMaxNameChars);
        Outcome o = Write([user, name](GameStore& st) { return st.SetName(user, name); });
        o.committed = [&s, user, name](json& out) {
            s.rankings_->NameChanged(user, name);
            out["lbname"] = name;
        };
        return o;
    }

    static Outcome CoinLog(GameServer& s, const Values& v, json&) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return Fail(err);
        auto kind = ParseInt(v[1], INT32_MIN, INT32_MAX);
        // A tick may need 64 bits and is kept whole, unlike the two int32 fields beside it.
        auto tick = ParseInt(v[2], 0, INT64_MAX);
        auto amount = ParseInt(v[3], INT32_MIN, INT32_MAX);
        if (!kind || !tick || !amount) return Fail(kBadNumber);
        CoinRecord r{user, static_cast<std::int32_t>(*kind), *tick,
                     static_cast<std::int32_t>(*amount)};
        return Write([r](GameStore& st) { return st.AddCoinRecord(r); });
    }

    static Outcome DrinkLog(GameServer& s, const Values& v, json&) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return Fail(err);
        auto tick = ParseInt(v[1], 0, INT64_MAX);
        auto amount = ParseInt(v[2], INT32_MIN, INT32_MAX);
        if (!tick || !amount) return Fail(kBadNumber);
        DrinkRecord r{user, *tick, static_cast<std::int32_t>(*amount)};
        return Write([r](GameStore& st) { return st.AddDrinkRecord(r); });
    }

    static Outcome CheckPBox(GameServer& s, const Values& v, json&) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return Fail(err);
        // A read, but through the writer so that the event loop never waits for storage.
        auto p = std::make_shared<std::optional<Present>>();
        Outcome o =
            Write([user, p](GameStore& st) { return st.OldestWaitingPresent(user, p.get()); });
        o.committed = [p](json& out) {
            // An empty optional means that no present waits, and the reply then has zeros and an
            // empty message. Seq 0 cannot be mistaken for a present to confirm, since ReceiveP
            // accepts numbers from 1 up.
            const auto& present = *p;
            out["seq"] = present ? present->seq : 0;
            out["msg"] = present ? present->message : std::string();
            out["coin"] = present ? present->coins : 0;
            out["drink"] = present ? present->drinks : 0;
        };
        return o;
    }

    static Outcome ReceiveP(GameServer&, const Values& v, json&) {
        auto seq = ParseInt(v[0], 1, INT64_MAX);
        if (!seq) return Fail(kBadNumber);
        Outcome o;
        // Does not go through Write, because false is reported here as kNotFound and not as a
        // storage failure.
        o.write = [seq = *seq](GameStore& st) {
            return st.MarkPresentReceived(seq) ? static_cast<int>(kOk)
                                               : static_cast<int>(kNotFound);
        };
        return o;
    }
};

// Scans the short table for an exact name and gives null when there is none. The table is static,
// so the returned pointer stays valid after the call.
const Endpoints::Endpoint* Endpoints::Find(std::string_view name) {
    using H = Handlers;
    // The order of the fields is part of each handler's contract, since handlers read them by
    // position: for coinlog.php, "k" is v[1], "ti" is v[2] and "amt" is v[3]. A field moved or
    // inserted here needs the same change in its handler.
    static const std::vector<std::pair<std::string_view, Endpoint>> table = {
        {"newuid.php", {{"os", "dvname", "lang_jp"}, &H::NewUid}},
        {"loginlog.php", {{"diu", "play_cnt", "coins", "levels"}, &H::LoginLog}},
        {"entryrank_time.php", {{"diu", "score_time"}, &H::EntryTime}},
        {"entryrank_win.php", {{"diu", "score_win"}, &H::EntryWin}},
        {"getrank_time.php", {{"diu"}, &H::RankTime}},
        {"getrank_win.php", {{"diu"}, &H::RankWin}},
        {"getranklist_time.php", {{"diu", "limit"}, &H::ListTime}},
        {"getranklist_win.php", {{"diu", "limit"}, &H::ListWin}},
        {"updatelbname.php", {{"diu", "lbname"}, &H::UpdateName}},
        {"coinlog.php", {{"diu", "k", "ti", "amt"}, &H::CoinLog}},
        {"drinklog.php", {{"diu", "ti", "amt"}, &H::DrinkLog}},
        {"check_pbox.php", {{"diu"}, &H::CheckPBox}},
        {"receive_p.php", {{"seq"}, &H::ReceiveP}},
        {ReplayEndpoint::kName, {{"diu", "replay"}, &ReplayEndpoint::EntryReplayTime}},
    };
    for (const auto& [n, e] : table) {
        if (n == name) return &e;
    }
    return nullptr;
}

}  // namespace gameserver
