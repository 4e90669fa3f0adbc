#include "services/gameserver/GameServer.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "services/gameserver/Endpoints.h"
#include "services/gameserver/Form.h"
#include "services/gameserver/MemoryRankings.h"

namespace gameserver {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kApiPrefix = "/ap/zipfoot/api/";
constexpr std::string_view kConfigPrefix = "/ap/adorder/";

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

bool AllOf(std::string_view text, bool (*ok)(char)) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!ok(c)) return false;
    }
    return true;
}

// Names are stored as given, so they may hold bytes that are not UTF-8; JSON cannot carry
// those, and one such name must not break every list it appears in.
std::string Dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

GameServer::GameServer(ServerOptions options, std::shared_ptr<GameStore> store,
                       std::shared_ptr<Rankings> rankings)
    : options_(std::move(options)),
      store_(std::move(store)),
      rankings_(rankings ? std::move(rankings) : std::make_shared<MemoryRankings>()),
      replays_(options_.replayMemory, std::chrono::seconds(options_.replayWindowSec)),
      newUsers_(options_.newUsersPerSecond, options_.newUserBurst),
      winPace_(FastestPossibleTimeMs() / 1000.0, options_.winBurst),
      writer_(store_, kStorageFailure) {}

GameServer::~GameServer() {
    Stop();
}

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

void GameServer::HandleApi(std::string_view endpoint, std::string_view body, std::string_view peer,
                           ApiDone done) {
    auto finish = [this](int err, json& reply, const ApiDone& d) {
        if (err != kOk) {
            reply = json::object();  // a refusal carries nothing else
            refusals_[static_cast<std::size_t>(err < kErrorCodes ? err : 0)].fetch_add(1);
        }
        reply["errcd"] = err;
        answered_.fetch_add(1);
        d(err, Dump(reply));
    };
    json reply = json::object();
    const auto* e = Endpoints::Find(endpoint);
    if (!e) return finish(kNotFound, reply, done);
    // Floods of new players are refused before any work is done for them.
    if (Endpoints::IsNewUser(endpoint) && !newUsers_.Allow(std::string(peer))) {
        return finish(kTooMany, reply, done);
    }
    auto form = ParseForm(body);
    if (!form) return finish(kMissingField, reply, done);
    // Each declared field exactly once, then rand, then ck.
    const std::size_t randSlot = e->fields.size();
    const std::size_t checkSlot = randSlot + 1;
    std::vector<const std::string*> found(e->fields.size() + 2, nullptr);
    auto slotOf = [&](const std::string& key) -> std::size_t {
        for (std::size_t i = 0; i < e->fields.size(); ++i) {
            if (key == e->fields[i]) return i;
        }
        if (key == "rand") return randSlot;
        if (key == "ck") return checkSlot;
        return found.size();
    };
    for (const auto& [key, value] : *form) {
        std::size_t slot = slotOf(key);
        if (slot == found.size()) continue;                          // unknown fields are ignored
        if (found[slot]) return finish(kMissingField, reply, done);  // a repeat is ambiguous
        found[slot] = &value;
    }
    for (const auto* f : found) {
        if (!f) return finish(kMissingField, reply, done);
    }
    std::vector<std::string_view> signedValues;
    for (std::size_t i = 0; i < checkSlot; ++i) signedValues.push_back(*found[i]);
    if (!SameText(RequestCheck(options_.checkHead, signedValues, options_.checkTail),
                  *found[checkSlot])) {
        return finish(kBadCheck, reply, done);
    }
    // The check joins the values without separators, so a captured body could be cut anew with
    // the same check. A well-formed "rand" that is used once makes every such copy a replay
    // (a cut that moves characters into or out of "rand" leaves it malformed).
    if (!IsRandomGuid(*found[randSlot])) return finish(kBadRand, reply, done);

    Endpoints::Values values;
    for (std::size_t i = 0; i < randSlot; ++i) values.push_back(*found[i]);
    // Handlers only decide here; what they change happens in the write or after its commit.
    Outcome outcome = e->handler(*this, values, reply);
    if (outcome.err != kOk) return finish(outcome.err, reply, done);
    // Only a request that would be carried out uses up its "rand": a refused copy that arrives
    // first must not spend the value of the genuine request behind it.
    if (!replays_.FirstUse(*found[randSlot])) return finish(kReplayed, reply, done);
    if (!outcome.write) return finish(kOk, reply, done);
    auto pending = std::make_shared<json>(std::move(reply));
    writer_.Submit(std::move(outcome.write),
                   [finish, pending, committed = std::move(outcome.committed),
                    done = std::move(done)](int err) {
                       if (err == kOk && committed) committed(*pending);
                       finish(err, *pending, done);
                   });
}

std::string GameServer::StatusJson() const {
    json s = json::object();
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
    return Dump(s);
}

bool GameServer::Sampled() {
    if (!options_.logRequests) return false;
    auto every = static_cast<std::uint64_t>(std::max(options_.logSampleEvery, 1));
    return logCounter_.fetch_add(1) % every == 0;
}

void GameServer::Log(const std::string& line) {
    if (options_.log) {
        options_.log(line);
        return;
    }
    std::lock_guard lock(logMutex_);
    std::cerr << line << '\n';
}

void GameServer::ServeConfigFile(const HttpRequest& req, const ReplyFn& reply) {
    std::string name(std::string_view(req.path).substr(kConfigPrefix.size()));
    HttpReply r;
    const bool safeName =
        name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 &&
        AllOf(std::string_view(name).substr(0, name.size() - 4), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        });
    std::error_code ec;
    auto path = options_.adorderDir / name;
    std::ifstream in;
    if (safeName && std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open() || !in) {
        r.status = 404;
        r.contentType = "text/plain";
        r.body = "not found";
    } else {
        std::ostringstream text;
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

void GameServer::HandleHttp(HttpRequest&& req, ReplyFn reply) {
    std::string_view path = req.path;
    if (req.method == "POST" && path.substr(0, kApiPrefix.size()) == kApiPrefix) {
        std::string endpoint(path.substr(kApiPrefix.size()));
        const auto started = Clock::now();
        const bool log = Sampled();
        std::string peer = log ? std::string(req.peer) : std::string();
        HandleApi(endpoint, req.body, req.peer,
                  [this, endpoint, started, log, peer, reply](int err, std::string body) {
                      HttpReply r;
                      r.status = err == kTooMany                                  ? 429
                                 : err == kNotFound && !Endpoints::Find(endpoint) ? 404
                                                                                  : 200;
                      r.body = std::move(body);
                      if (log) {
                          auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                                        Clock::now() - started)
                                        .count();
                          std::ostringstream line;
                          line << "POST " << endpoint << " status=" << r.status << " errcd=" << err
                               << " from=" << peer << " us=" << us;
                          Log(line.str());
                      }
                      reply(std::move(r));
                  });
        return;
    }
    if (req.method == "GET" && path.substr(0, kConfigPrefix.size()) == kConfigPrefix) {
        return ServeConfigFile(req, reply);
    }
    if (req.method == "GET" && path == "/status" && req.peerIsLoopback) {
        return reply({200, "application/json", StatusJson()});
    }
    reply({404, "text/plain", "not found"});
}

int GameServer::Start(const std::string& host, int port) {
    if (http_) return -1;
    HttpLimits limits;
    limits.threads = options_.threads;
    limits.maxConnections = options_.maxConnections;
    limits.idleTimeout = std::chrono::seconds(options_.keepAliveSec);
    limits.requestDeadline = std::chrono::milliseconds(options_.requestDeadlineMs);
    limits.maxBodyBytes = options_.maxBodyBytes;
    writer_.Start();
    http_ = std::make_unique<HttpServer>(
        limits, [this](HttpRequest&& req, ReplyFn reply) { HandleHttp(std::move(req), reply); });
    int bound = http_->Start(host, port);
    if (bound <= 0) {
        http_.reset();
        writer_.Stop();
        return -1;
    }
    return bound;
}

void GameServer::Stop() {
    if (!http_) return;
    // Requests already begun are answered (their writes commit first), then the writer ends.
    http_->Stop();
    writer_.Stop();
}

bool GameServer::Running() const {
    return http_ && http_->Running();
}

}  // namespace gameserver
