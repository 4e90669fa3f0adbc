#pragma once
// The "rand" values and the win paces of every game server on one Redis, so that a request
// captured from one server is refused by all of them and a player's wins keep one pace however
// many servers they are sent to.
//   - A "rand": one SET NX PX of a namespaced key that expires with the replay window, so Redis
//     holds one window of values (about 120 bytes each).
//   - A rising win count: one Lua script that checks the pace against the latest rise any server
//     took, then takes the "rand" and records this rise. Redis runs it atomically, so two servers
//     taking the same player's wins at the same moment are judged one after the other, the second
//     against the first's rise (taken before its commit, so no read can fall between the two).
// Either is one round trip. When Redis does not answer, the verdict says so and the server keeps
// its own guard and pace meanwhile (a replay to the same server is still refused). The change is
// logged once each way, not per request.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "services/gameserver/PlausibleScores.h"
#include "services/redis/RedisClient.h"

namespace gameserver {

struct SharedGuardOptions {
    std::string prefix = "zipfoot:";  // every key starts with it
    std::chrono::milliseconds window{600000};
    double secondsPerWin = 1;
    std::int32_t burst = 0;
    // How long a player's last rise is kept after it; by then the pace allows more wins than
    // anyone could claim, and this server's own record stands in.
    std::chrono::seconds paceMemory{86400};
    std::function<void(const std::string&)> log;
};

// The Redis key of a well-formed "rand": the prefix, "rand:" and the GUID's 16 bytes (its text
// would take a fifth more of Redis's memory per value).
std::string SharedRandKey(const std::string& prefix, std::string_view rand);
// The Redis key of a player's last win rise.
std::string SharedPaceKey(const std::string& prefix, UserId user);

class SharedGuard {
  public:
    enum class Verdict { Fresh, Replayed, TooFast, Unanswered };

    SharedGuard(std::shared_ptr<shared_redis::RedisClient> redis, SharedGuardOptions options);

    // Takes a well-formed "rand" once over all servers. With a rise, the rise must also keep the
    // pace: counted from the later of the shared last rise and `localSince` (this server's), and
    // a refused rise takes nothing.
    Verdict Admit(std::string_view rand, const WinRise* rise, std::int64_t localSince);
    // A new player's pace starts now.
    void PaceStarts(UserId user, std::int64_t now);

    nlohmann::json Status() const;

  private:
    void Answered(bool answered);

    std::shared_ptr<shared_redis::RedisClient> redis_;
    SharedGuardOptions options_;
    std::string windowMs_;
    std::string paceSeconds_;
    std::string msPerWin_;
    std::string burst_;
    std::atomic<bool> degraded_{false};
    std::atomic<std::uint64_t> unanswered_{0};
};

}  // namespace gameserver
