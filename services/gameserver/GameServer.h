#pragma once
// The game's HTTP API under "ap/zipfoot/api/" and the configuration files under "ap/adorder/".
// Every API request is a form post ending in "rand" and "ck"; every reply is a JSON object whose
// "errcd" is 0 on success. A refused request changes nothing.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "services/gameserver/RankIndex.h"
#include "services/gameserver/Store.h"

namespace httplib {
class Server;
}

namespace gameserver {

// errcd values. The game reads only "zero or not"; distinct codes help whoever reads the logs.
enum ErrorCode : int {
    kOk = 0,
    kBadCheck = 1,
    kMissingField = 2,
    kBadNumber = 3,
    kUnknownUser = 4,
    kNotFound = 5,
    kStorageFailure = 9,
};

inline constexpr std::int32_t kTimeBase = 30000;  // time score = 30000 - best time in ms
inline constexpr std::int32_t kMaxWins = 1000000;
inline constexpr std::size_t kMaxNameChars = 32;
inline constexpr int kMaxListRows = 100;

struct ServerOptions {
    std::string checkHead;
    std::string checkTail;
    std::filesystem::path adorderDir;
    int threads = 16;
    int keepAliveSec = 5;
    bool logRequests = true;
    // Where request log lines go (stderr when unset). Never receives "rand" or "ck".
    std::function<void(const std::string&)> log;
};

class GameServer {
  public:
    GameServer(ServerOptions options, std::shared_ptr<GameStore> store);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Reads every stored score into the rank indexes. Call once before Start.
    bool LoadRankings(std::string* error);
    // Binds host:port (0 = any free port) and serves on a background thread.
    // Returns the bound port, or -1 when the address cannot be bound.
    int Start(const std::string& host, int port);
    // Stops serving and waits for the serving thread. Safe to call twice.
    void Stop();
    bool Running() const;

    // Handles one API request body for an endpoint file name ("getrank_time.php"); the JSON
    // reply text. Exposed so that tests and benches can call it without a socket.
    std::string HandleApi(const std::string& endpoint, const std::string& body, int* errcd);

    const RankIndex& TimeIndex() const { return timeIndex_; }
    const RankIndex& WinsIndex() const { return winsIndex_; }

  private:
    void Log(const std::string& line);
    void RegisterRoutes();

    ServerOptions options_;
    std::shared_ptr<GameStore> store_;
    RankIndex timeIndex_;
    RankIndex winsIndex_;
    std::mutex namesMutex_;
    std::unordered_map<UserId, std::string> names_;  // only players who set a name
    std::atomic<UserId> maxUserId_{0};
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    std::mutex logMutex_;

    friend class Endpoints;
};

}  // namespace gameserver
