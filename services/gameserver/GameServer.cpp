/*
 * Answers the game's HTTP requests: API posts, configuration files, the store page and the
 * loopback status page. An API post goes through Decide, which parses, verifies, runs the
 * endpoint's handler and admits the request; Finish then makes the reply at once, or Commit hands
 * the write to the writer and finishes after it. The replay guard, win pace, rate limit and
 * counters are shared by all event-loop threads, while the parsing buffers belong to each thread.
 * LoadRankings comes before Start, and Stop ends the HTTP side before the writer.
 */
#include "services/gameserver/GameServer.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "services/gameserver/Endpoints.h"
#include "services/gameserver/Form.h"
#include "services/gameserver/JsonText.h"
#include "services/gameserver/MemoryRankings.h"
#include "services/gameserver/SharedGuard.h"
#include "services/gameserver/StorePage.h"

namespace gameserver {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kApiPrefix = "/ap/zipfoot/api/";
constexpr std::string_view kConfigPrefix = "/ap/adorder/";

// Gives the key under which StatusJson lists a refusal count. A code without a case here appears
// as "other", and two such codes would overwrite each other's entry, so a new code needs its own
// name.
const char* ErrorName(int err) {
    switch (err) {
        case kBadCheck:
            return "badCheck";
        case kMissingField:
            return "missingField";
        case kBadNumber:
            return "badNumber";
        case kUnknownUser:
            return "unknownUser";
        case kNotFound:
            return "notFound";
        case kBadRand:
            return "badRand";
        case kReplayed:
            return "replayed";
        case kImplausible:
            return "implausible";
        case kStorageFailure:
            return "storageFailure";
        case kTooMany:
            return "tooManyNewUsers";
        default:
            return "other";
    }
}

// An empty text fails, so a caller need not test for it separately.
bool AllOf(std::string_view text, bool (*ok)(char)) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!ok(c)) return false;
    }
    return true;
}

}  // namespace

// Members are initialised in the order the class declares them. options_ and store_ come first
// because the later ones read them; the parameters themselves have been moved from by then.
GameServer::GameServer(ServerOptions options, std::shared_ptr<GameStore> store,
                       std::shared_ptr<Rankings> rankings)
    : options_(std::move(options)),
      store_(std::move(store)),
      rankings_(rankings ? std::move(rankings) : std::make_shared<MemoryRankings>()),
      replays_(options_.replayMemory, std::chrono::seconds(options_.replayWindowSec)),
      newUsers_(options_.newUsersPerSecond, options_.newUserBurst),
      winPace_(FastestPossibleTimeMs() / 1000.0, options_.winBurst),
      writer_(store_, kStorageFailure) {
    if (options_.sharedRedis) {
        SharedGuardOptions g;
        g.prefix = options_.sharedPrefix;
        g.window = std::chrono::seconds(options_.replayWindowSec);
        // The shared guard takes its pace and burst from winPace_, so a win count is held to the
        // same limits whether Redis or this server judges it.
        g.secondsPerWin = winPace_.SecondsPerWin();
        g.burst = winPace_.Burst();
        g.log = [this](const std::string& line) { Log(line); };
        shared_ = std::make_unique<SharedGuard>(options_.sharedRedis, std::move(g));
    }
}

// The threads must end before any member does: logMutex_, refusals_ and answered_ are declared
// after http_ and so are destroyed before it, while a request still running would use them.
GameServer::~GameServer() {
    Stop();
}

// One pass over the store feeds both the rankings and the win pace; Loaded is asked only after
// every player has been taken. On failure the players taken so far stay in memory, so false means
// the server should not be started.
bool GameServer::LoadRankings(std::string* error) {
    bool ok = store_->ForEachPlayer([&](const PlayerRow& p) {
        rankings_->Take(p);
        winPace_.Load(p.id, p.winSince);
    });
    if (!ok) {
        if (error) *error = "cannot read the players from storage";
        return false;
    }
    if (!rankings_->Loaded(error)) return false;
    maxUserId_ = store_->MaxUserId();
    return true;
}

// Carries one request from Decide to Finish. It may live on the stack while nothing is written,
// but Commit needs it shared, since the writer's callback uses it after the request's call has
// returned.
struct GameServer::Decision {
    int err = kOk;
    json reply = json::object();
    Outcome outcome;
};

// Leaves its result in d: err for a refusal, otherwise the handler's reply and outcome. The steps
// run from cheap to lasting: rate limit, parsing, field check, request check, "rand" format,
// handler, and last Admit, the step that uses up the "rand".
void GameServer::Decide(std::string_view endpoint, std::string_view body, std::string_view peer,
                        Decision* d) {
    auto refuse = [d](int err) { d->err = err; };
    const auto* e = Endpoints::Find(endpoint);
    if (!e) return refuse(kNotFound);
    // Floods of new players are refused before any work is done for them.
    if (Endpoints::IsNewUser(endpoint) && !newUsers_.Allow(std::string(peer))) {
        return refuse(kTooMany);
    }
    // Each event-loop thread keeps its decoding buffers, so a request allocates little.
    thread_local FormView form;
    // These views point into the request body or into form.decoded, so they mean nothing once the
    // request is over; each request refills them before reading.
    thread_local std::vector<std::string_view> signedValues;
    thread_local Endpoints::Values values;
    if (!ParseForm(body, &form)) return refuse(kMissingField);
    // Each declared field exactly once, then rand, then ck.
    const std::size_t randSlot = e->fields.size();
    // With three declared fields, slots 0 to 2 hold them, 3 holds "rand" and 4 holds "ck".
    // kMaxSlots also stands for an unknown key, so checkSlot must stay below 8, which allows at
    // most six declared fields.
    const std::size_t checkSlot = randSlot + 1;
    constexpr std::size_t kMaxSlots = 8;
    if (checkSlot >= kMaxSlots) return refuse(kMissingField);
    std::array<std::string_view, kMaxSlots> found{};
    std::array<bool, kMaxSlots> seen{};
    auto slotOf = [&](std::string_view key) -> std::size_t {
        for (std::size_t i = 0; i < e->fields.size(); ++i) {
            if (key == e->fields[i]) return i;
        }
        if (key == "rand") return randSlot;
        if (key == "ck") return checkSlot;
        return kMaxSlots;
    };
    for (const auto& [key, value] : form.fields) {
        std::size_t slot = slotOf(key);
        if (slot == kMaxSlots) continue;               // unknown fields are ignored
        if (seen[slot]) return refuse(kMissingField);  // a repeat is ambiguous
        seen[slot] = true;
        found[slot] = value;
    }
    for (std::size_t i = 0; i <= checkSlot; ++i) {
        if (!seen[i]) return refuse(kMissingField);
    }
    // Everything before checkSlot is signed, in the endpoint's declared order and with "rand"
    // last, whatever order the body used. Unknown fields are not covered by the check.
    signedValues.assign(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(checkSlot));
    if (!CheckMatches(options_.checkHead, signedValues, options_.checkTail, found[checkSlot])) {
        return refuse(kBadCheck);
    }
    // The check joins the values without separators, so a captured body could be cut anew with
    // the same check. A well-formed "rand" that is used once makes every such copy a replay
    // (a cut that moves characters into or out of "rand" leaves it malformed).
    if (!IsRandomGuid(found[randSlot])) return refuse(kBadRand);

    values.resize(randSlot);
    // Assigning into kept elements reuses their room. The next request on this thread overwrites
    // them, so a handler's write must hold copies of what it needs, not references.
    for (std::size_t i = 0; i < randSlot; ++i) values[i].assign(found[i]);
    // Handlers only decide here; what they change happens in the write or after its commit.
    d->outcome = e->handler(*this, values, d->reply);
    if (d->outcome.err != kOk) return refuse(d->outcome.err);
    // Only a request that would be carried out uses up its "rand": a refused copy that arrives
    // first must not spend the value of the genuine request behind it.
    if (int err = Admit(found[randSlot], d->outcome.rise); err != kOk) return refuse(err);
}

// Asks the shared guard first when there is one and falls back to this server's own state when it
// gives no answer. A request without a win rise is tested only for the reuse of its "rand".
int GameServer::Admit(std::string_view rand, const std::optional<WinRise>& rise) {
    if (shared_) {
        // The shared guard is also handed the starting point this server knows for the player; 0
        // is passed when no win count rises.
        const std::int64_t since = rise ? winPace_.Since(rise->user) : 0;
        switch (shared_->Admit(rand, rise ? &*rise : nullptr, since)) {
            case SharedGuard::Verdict::Replayed:
                return kReplayed;
            case SharedGuard::Verdict::TooFast:
                return kImplausible;
            case SharedGuard::Verdict::Fresh:
                // Also remembered here, for the replays that come while Redis is away.
                return replays_.FirstUse(rand) ? kOk : kReplayed;
            case SharedGuard::Verdict::Unanswered:
                break;  // this server's own guard and pace, as when it runs alone
        }
    }
    // The pace comes before FirstUse, so a rise refused as too fast does not use up its "rand"
    // here.
    if (rise && !winPace_.Allows(*rise)) return kImplausible;
    return replays_.FirstUse(rand) ? kOk : kReplayed;
}

// Call it once per request, since it counts the answer. The code is set after a refusal's reply is
// emptied, so error 8 yields just {"errcd":8}.
std::string GameServer::Finish(Decision& d) {
    if (d.err != kOk) {
        d.reply = json::object();  // a refusal carries nothing else
        // A code outside the array is counted in slot 0, which StatusJson leaves out because it
        // lists codes from 1 up.
        refusals_[static_cast<std::size_t>(d.err < kErrorCodes ? d.err : 0)].fetch_add(1);
    }
    d.reply["errcd"] = d.err;
    answered_.fetch_add(1, std::memory_order_relaxed);
    return JsonText(d.reply);
}

// Takes a decision that has a write and answers only from the writer's callback. The callback
// holds d, so the reply survives until then, and it uses this, so the writer must stop before the
// server is destroyed.
void GameServer::Commit(std::shared_ptr<Decision> d, ApiDone done) {
    auto write = std::move(d->outcome.write);
    writer_.Submit(std::move(write), [this, d, done = std::move(done)](int err) {
        // The committed step may still add to the reply, so it runs before Finish, and only on
        // success. After a failure the new err makes Finish drop what the handler had prepared.
        if (err == kOk && d->outcome.committed) d->outcome.committed(d->reply);
        d->err = err;
        done(err, Finish(*d));
    });
}

void GameServer::HandleApi(std::string_view endpoint, std::string_view body, std::string_view peer,
                           ApiDone done) {
    auto d = std::make_shared<Decision>();
    Decide(endpoint, body, peer, d.get());
    // A refusal or a request that only reads is answered on the calling thread, before this
    // function returns.
    if (d->err != kOk || !d->outcome.write) return done(d->err, Finish(*d));
    Commit(std::move(d), std::move(done));
}

std::string GameServer::StatusJson() const {
    json s = json::object();
    // Without a successful Start there is no HTTP server and both sections are left out; after
    // Stop the object remains, so its last counts still show. The counters are read one by one,
    // not as a single snapshot.
    if (http_) {
        const auto& c = http_->Counters();
        s["connections"] = {{"open", c.openConnections.load()},
                            {"accepted", c.acceptedConnections.load()},
                            {"refusedOverCap", c.overConnectionCap.load()}};
        s["http"] = {{"requests", c.requests.load()},
                     {"deadlineExpired", c.deadlineExpired.load()},
                     {"bodyTooLarge", c.bodyTooLarge.load()},
                     {"compressedBody", c.compressedBody.load()},
                     {"headerTooLarge", c.headerTooLarge.load()},
                     {"malformed", c.malformed.load()}};
    }
    json refused = json::object();
    for (int err = 1; err < kErrorCodes; ++err) {
        refused[ErrorName(err)] = refusals_[static_cast<std::size_t>(err)].load();
    }
    s["api"] = {{"answered", answered_.load()}, {"refused", refused}};
    s["writer"] = {{"groups", writer_.Groups()},
                   {"writes", writer_.Writes()},
                   {"failedGroups", writer_.FailedGroups()}};
    s["replayMemory"] = {{"bytes", replays_.BytesHeld()},
                         {"retiredEarly", replays_.EarlyRetirements()}};
    s["rules"] = {{"fastestTimeMs", FastestPossibleTimeMs()}};
    s["players"] = rankings_->Status();
    if (shared_) s["sharedGuard"] = shared_->Status();
    return JsonText(s);
}

// Each call with logging on moves the counter, so ask once per request and keep the answer. With
// logSampleEvery 10, calls 0, 10 and 20 are logged; the lower bound of 1 prevents a division by
// zero.
bool GameServer::Sampled() {
    if (!options_.logRequests) return false;
    auto every = static_cast<std::uint64_t>(std::max(options_.logSampleEvery, 1));
    return logCounter_.fetch_add(1) % every == 0;
}

// Called from several threads at once. The mutex covers only stderr, so a log function given in
// the options must do its own locking.
void GameServer::Log(const std::string& line) {
    if (options_.log) {
        options_.log(line);
        return;
    }
    std::lock_guard lock(logMutex_);
    std::cerr << line << '\n';
}

void GameServer::ServeConfigFile(const HttpRequest& req, const ReplyFn& reply) {
    // The path must already begin with kConfigPrefix, as HandleHttp has tested; substr would throw
    // on a shorter one.
    std::string name(std::string_view(req.path).substr(kConfigPrefix.size()));
    HttpReply r;
    // The part before ".txt" must be non-empty and made of letters, digits, "_" and "-". No slash
    // or further dot gets through, so "../x.txt" is refused and the name stays directly inside
    // adorderDir.
    const bool safeName =
        name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 &&
        AllOf(std::string_view(name).substr(0, name.size() - 4), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        });
    std::error_code ec;
    auto path = options_.adorderDir / name;
    std::ifstream in;
    // The error-code form reports a failed lookup as false instead of throwing. Rejected names,
    // directories and missing files thus all end in the same 404.
    if (safeName && std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open() || !in) {
        r.status = 404;
        r.contentType = "text/plain";
        r.body = "not found";
    } else {
        std::ostringstream text;
        // An empty file sets the fail bit on text, not on in, so it is still served, with an empty
        // body.
        text << in.rdbuf();
        r.contentType = "text/plain; charset=utf-8";
        r.body = text.str();
    }
    if (Sampled()) {
        Log("GET adorder/" + name + " status=" + std::to_string(r.status) +
            " from=" + std::string(req.peer));
    }
    reply(std::move(r));
}

// Routes by method and path. The texts in req point into the connection's buffers, so whatever a
// later reply needs, such as the log line's endpoint and peer, is copied first.
void GameServer::HandleHttp(HttpRequest&& req, ReplyFn reply) {
    std::string_view path = req.path;
    if (req.method == "POST" && path.substr(0, kApiPrefix.size()) == kApiPrefix) {
        const std::string_view endpoint = path.substr(kApiPrefix.size());
        const bool known = Endpoints::Find(endpoint) != nullptr;
        const bool log = Sampled();
        // What the log line needs outlives the request only when it is sampled.
        std::string trace = log ? std::string(endpoint) : std::string();
        std::string peer = log ? std::string(req.peer) : std::string();
        auto answer = [this, known, log, started = log ? Clock::now() : Clock::time_point(),
                       trace = std::move(trace), peer = std::move(peer),
                       reply = std::move(reply)](int err, std::string body) {
            HttpReply r;
            // Game errors travel in errcd under status 200: a bad number is 200 with errcd 3. Only
            // the rate limit gives 429, and 404 is kept for an endpoint that does not exist; a
            // known one that reports kNotFound still gives 200.
            r.status = err == kTooMany ? 429 : err == kNotFound && !known ? 404 : 200;
            r.body = std::move(body);
            if (log) {
                auto us =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started)
                        .count();
                std::ostringstream line;
                line << "POST " << trace << " status=" << r.status << " errcd=" << err
                     << " from=" << peer << " us=" << us;
                Log(line.str());
            }
            reply(std::move(r));
        };
        // Most requests are answered here and now, without a trip through the writer.
        Decision now;
        Decide(endpoint, req.body, req.peer, &now);
        if (now.err != kOk || !now.outcome.write) return answer(now.err, Finish(now));
        // Only a request with a write pays for moving its decision to the heap, where it can
        // outlive this call.
        return Commit(std::make_shared<Decision>(std::move(now)), std::move(answer));
    }
    if (req.method == "GET" && path.substr(0, kConfigPrefix.size()) == kConfigPrefix) {
        return ServeConfigFile(req, reply);
    }
    if (req.method == "GET" && path == kStorePagePath) {
        return reply({200, "text/html; charset=utf-8", std::string(StorePageHtml())});
    }
    // From any other address "/status" falls through to the 404 below, the same answer an unknown
    // path gets.
    if (req.method == "GET" && path == "/status" && req.peerIsLoopback) {
        return reply({200, "application/json", StatusJson()});
    }
    reply({404, "text/plain", "not found"});
}

int GameServer::Start(const std::string& host, int port) {
    // http_ stays set after Stop, so an object that has served once cannot be started again.
    if (http_) return -1;
    HttpLimits limits;
    limits.threads = options_.threads;
    limits.pinThreads = options_.pinThreads;
    limits.maxConnections = options_.maxConnections;
    limits.idleTimeout = std::chrono::seconds(options_.keepAliveSec);
    limits.requestDeadline = std::chrono::milliseconds(options_.requestDeadlineMs);
    limits.maxBodyBytes = options_.maxBodyBytes;
    // The writer runs first because a request may arrive, and submit a write, as soon as the HTTP
    // server starts.
    writer_.Start();
    http_ = std::make_unique<HttpServer>(limits, [this](HttpRequest&& req, ReplyFn reply) {
        HandleHttp(std::move(req), std::move(reply));
    });
    int bound = http_->Start(host, port);
    // A failed bind undoes both steps; with http_ empty again, Running gives false and Stop has
    // nothing to do.
    if (bound <= 0) {
        http_.reset();
        writer_.Stop();
        return -1;
    }
    return bound;
}

void GameServer::Stop() {
    // Nothing was started, or Start failed and has cleaned up after itself.
    if (!http_) return;
    // Requests already begun are answered (their writes commit first), then the writer ends.
    http_->Stop();
    // http_ is kept rather than reset: a write that commits only now still hands its reply to a
    // connection whose worker must exist, even though its loop has ended.
    writer_.Stop();
}

bool GameServer::Running() const {
    return http_ && http_->Running();
}

}  // namespace gameserver
