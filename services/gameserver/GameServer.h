#pragma once
// The game's HTTP API under "ap/zipfoot/api/" and the configuration files under "ap/adorder/".
// Every API request is a form post ending in "rand" and "ck"; every reply is a JSON object whose
// "errcd" is 0 on success. A refused request changes nothing. "rand" is accepted once, scores
// the race rules cannot produce are refused, and every write is answered only after the group
// of writes it arrived with has committed. GET "/status" (from loopback only) shows the counters.
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/gameserver/AddressRate.h"
#include "services/gameserver/EntryWriter.h"
#include "services/gameserver/HttpServer.h"
#include "services/gameserver/PlausibleScores.h"
#include "services/gameserver/Rankings.h"
#include "services/gameserver/ReplayCheck.h"
#include "services/gameserver/ReplayGuard.h"
#include "services/gameserver/Store.h"

namespace shared_redis {
class RedisClient;
}

namespace gameserver {

class SharedGuard;

// errcd values. The game reads only "zero or not"; distinct codes help whoever reads the logs.
enum ErrorCode : int {
    kOk = 0,
    kBadCheck = 1,
    kMissingField = 2,
    kBadNumber = 3,
    kUnknownUser = 4,
    kNotFound = 5,
    kBadRand = 6,      // "rand" is not a random GUID
    kReplayed = 7,     // this "rand" was used already
    kImplausible = 8,  // a score the race rules cannot produce
    kStorageFailure = 9,
    kTooMany = 10,    // too many new players from one address
    kBadReplay = 11,  // a race replay that is cut short, too large or out of range
    kErrorCodes = 12,
};

inline constexpr std::size_t kMaxNameChars = 32;
inline constexpr int kMaxListRows = 100;

struct ServerOptions {
    std::string checkHead;
    std::string checkTail;
    std::filesystem::path adorderDir;
    int threads = 2;          // event-loop threads
    bool pinThreads = false;  // each event-loop thread on a core of its own
    int keepAliveSec = 30;
    int requestDeadlineMs = 10000;
    int maxConnections = 15000;
    std::size_t maxBodyBytes = 64 * 1024;
    double newUsersPerSecond = 2;  // per client address
    double newUserBurst = 60;
    std::size_t replayMemory = 1000000;  // "rand" values per generation (two are kept)
    int replayWindowSec = 600;
    std::int32_t winBurst = 20;
    // Servers that share their stores share "rand" values and win paces through this Redis too
    // (keys under sharedPrefix); without it they stay this server's own.
    std::shared_ptr<shared_redis::RedisClient> sharedRedis;
    std::string sharedPrefix = "zipfoot:";
    bool logRequests = false;
    int logSampleEvery = 1;  // with logRequests: one line per this many requests
    // Where request log lines go (stderr when unset). Never receives "rand" or "ck".
    std::function<void(const std::string&)> log;
};

class GameServer {
  public:
    // Without rankings the server keeps its own in memory (one server per store).
    GameServer(ServerOptions options, std::shared_ptr<GameStore> store,
               std::shared_ptr<Rankings> rankings = nullptr);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Reads every stored player into the rankings and the win pace. Call once before Start.
    bool LoadRankings(std::string* error);
    // Binds host:port (0 = any free port) and serves on background threads.
    // Returns the bound port, or -1 when the address cannot be bound.
    int Start(const std::string& host, int port);
    // Stops accepting, answers the requests already begun, commits every write. Safe twice.
    void Stop();
    bool Running() const;

    // Handles one API request body for an endpoint file name ("getrank_time.php"); done gets
    // the errcd and the JSON reply text, at once or after the write's commit (on another thread).
    using ApiDone = std::function<void(int errcd, std::string reply)>;
    void HandleApi(std::string_view endpoint, std::string_view body, std::string_view peer,
                   ApiDone done);

    // The counters as the status page shows them.
    std::string StatusJson() const;

    Rankings& Ranks() { return *rankings_; }

  private:
    struct Decision;  // what the API makes of one request, before any write
    void Decide(std::string_view endpoint, std::string_view body, std::string_view peer,
                Decision* d);
    // The errcd of a request that would be carried out: a replay, a win count too fast, or 0.
    int Admit(std::string_view rand, const std::optional<WinRise>& rise);
    // The reply text of a decided request (refusals counted); after the commit for a write.
    std::string Finish(Decision& d);
    void Commit(std::shared_ptr<Decision> d, ApiDone done);
    void HandleHttp(HttpRequest&& req, ReplyFn reply);
    void ServeConfigFile(const HttpRequest& req, const ReplyFn& reply);
    void Log(const std::string& line);
    bool Sampled();

    ServerOptions options_;
    std::shared_ptr<GameStore> store_;
    std::shared_ptr<Rankings> rankings_;
    ReplayGuard replays_;
    AddressRate newUsers_;
    WinPace winPace_;
    std::unique_ptr<SharedGuard> shared_;  // with sharedRedis
    EntryWriter writer_;
    std::atomic<UserId> maxUserId_{0};
    std::unique_ptr<HttpServer> http_;
    std::mutex logMutex_;
    std::atomic<std::uint64_t> logCounter_{0};
    std::array<std::atomic<std::uint64_t>, kErrorCodes> refusals_{};  // by errcd
    std::atomic<std::uint64_t> answered_{0};
    VerifiedTimes verified_;  // best times a race replay confirmed or contradicted

    friend class Endpoints;
    friend struct ReplayEndpoint;
};

}  // namespace gameserver
