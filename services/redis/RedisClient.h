#pragma once
// A small blocking Redis client over hiredis for the servers' shared state (the rank index, the
// room servers' registry). Arguments always travel as separate binary-safe strings, never spliced
// into a command text. Several threads may call at once: each call borrows one of a few
// connections. After a failure to reach Redis, calls fail at once for a short while instead of
// each waiting for the time-out, so callers fall back quickly during an outage.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace shared_redis {

struct RedisReply {
    enum class Kind { Nil, Integer, String, Status, Array, Error };
    Kind kind = Kind::Nil;
    std::int64_t integer = 0;
    std::string text;  // String, Status and Error
    std::vector<RedisReply> items;

    bool IsError() const { return kind == Kind::Error; }
    bool IsNil() const { return kind == Kind::Nil; }
};

struct RedisOptions {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string password;  // AUTH when set; from settings or the environment, never from code
    std::chrono::milliseconds timeout{250};
    std::chrono::milliseconds retryAfter{250};
    int connections = 4;
};

class RedisClient {
  public:
    explicit RedisClient(RedisOptions options);
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    // Empty when Redis cannot be reached; an error reply is returned as one.
    std::optional<RedisReply> Command(const std::vector<std::string>& args);
    // The commands sent together and their replies in order; empty when Redis cannot be reached.
    std::optional<std::vector<RedisReply>> Pipeline(
        const std::vector<std::vector<std::string>>& commands);

    // False during the pause after a failure.
    bool Reachable() const;
    std::uint64_t Failures() const { return failures_.load(); }

  private:
    redisContext* Borrow();
    void Return(redisContext* c, bool healthy);

    RedisOptions options_;
    std::mutex mutex_;
    std::vector<redisContext*> idle_;
    std::atomic<std::int64_t> pausedUntilNs_{0};
    std::atomic<std::uint64_t> failures_{0};
};

}  // namespace shared_redis
