#pragma once
// The game server's own settings file (config/gameserver.json). The two check texts must equal
// the game's; they live only in settings files, never in source.
#include <filesystem>
#include <optional>
#include <string>

namespace gameserver {

struct ServerSettings {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8780;
    std::string checkHead;
    std::string checkTail;
    std::filesystem::path dataDir;     // where the database lives
    std::filesystem::path adorderDir;  // folder of configuration files served under ap/adorder/
    int threads = 2;                // event-loop threads; a connection costs a few KB, not a thread
    int keepAliveSec = 30;          // an idle connection is closed after this
    int requestDeadlineMs = 10000;  // first byte of a request to the end of its body
    int maxConnections = 15000;
    int maxBodyKB = 64;
    double newUsersPerSecond = 2;  // "newuid.php" per client address, after a burst of
    double newUserBurst = 60;
    int replayMemory = 1000000;  // used "rand" values per generation (two generations)
    int replayWindowSec = 600;
    int winBurst = 20;  // wins a count may rise by at once beyond the pace of races
    bool logRequests = false;
    int logSampleEvery = 1;  // with logRequests: one line per this many requests

    // Where players and scores live: "sqlite" (a file in dataDir, one server) or "postgres"
    // (shared by several servers).
    std::string storage = "sqlite";
    // libpq connection string; its password, if any, may also come from PGPASSWORD or ~/.pgpass.
    // ZIPFOOT_POSTGRES in the environment replaces it.
    std::string postgres;
    int postgresConnections = 4;  // for reads beside the writer's own connection
    // Where the rankings are read: "memory" (sqlite only), "redis" or "postgres" (plain queries).
    std::string rankIndex;  // default: memory for sqlite, redis for postgres
    std::string redisHost = "127.0.0.1";
    int redisPort = 6379;
    std::string redisPassword;  // ZIPFOOT_REDIS_PASSWORD in the environment replaces it
    std::string redisPrefix = "zipfoot:";
};

// Reads a settings file. Relative folders are taken relative to the file's own folder, so a
// checkout works from any working directory. Empty with a reason on failure.
std::optional<ServerSettings> LoadServerSettings(const std::filesystem::path& file,
                                                 std::string* error);

}  // namespace gameserver
