#pragma once
// A Lua script run on Redis by its digest (EVALSHA), loaded the first time and again whenever Redis
// no longer knows it (a restart). The script runs atomically on Redis, so a read-check-write in it
// cannot interleave with another server's.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/redis/RedisClient.h"

namespace shared_redis {

class RedisScript {
  public:
    explicit RedisScript(std::string text) : text_(std::move(text)) {}

    // The script's reply; empty when Redis cannot be reached.
    std::optional<RedisReply> Run(RedisClient& redis, const std::vector<std::string>& keys,
                                  const std::vector<std::string>& args) const;

  private:
    std::string text_;
    mutable std::mutex mutex_;
    mutable std::string sha_;
};

}  // namespace shared_redis
