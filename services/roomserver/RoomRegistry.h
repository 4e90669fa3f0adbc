#pragma once
// Room servers that share matchmaking through Redis. Each server publishes, every interval, its
// address, its players and how many seats its open rooms have per game version (keys that expire
// when a server stops publishing); it reads the others' in the same pass. A random join that
// finds no open room here is sent to a server that has one, so that players who reach different
// servers still meet. Redis is only ever touched from the registry's own thread: the room server's
// network thread reads the last picture it made, and never waits.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/redis/RedisClient.h"

namespace roomserver {

// What the room server asks of a registry (a test may stand in for Redis).
class RoomDirectory {
  public:
    virtual ~RoomDirectory() = default;
    // Per game version, the free seats of this server's fullest open room (none: no open room),
    // and its players; from the network thread.
    virtual void Publish(const std::map<std::string, int>& openSeats, int players) = 0;
    // Another server's "HOST:PORT" with an open seat for this version, if one is known.
    virtual std::optional<std::string> OpenRoomElsewhere(const std::string& gameVersion) = 0;
};

struct RegistryOptions {
    shared_redis::RedisOptions redis;
    std::string self;                 // this server's "HOST:PORT" as its players reach it
    std::string prefix = "zipfoot:";  // every key starts with it
    std::chrono::milliseconds every{200};
};

class RoomRegistry final : public RoomDirectory {
  public:
    explicit RoomRegistry(RegistryOptions options);
    ~RoomRegistry() override;

    void Publish(const std::map<std::string, int>& openSeats, int players) override;
    std::optional<std::string> OpenRoomElsewhere(const std::string& gameVersion) override;

    // One publish-and-read pass now (the thread does one every interval).
    bool Pass();
    std::uint64_t Passes() const { return passes_.load(); }

  private:
    void Run();

    RegistryOptions options_;
    shared_redis::RedisClient redis_;
    std::mutex mutex_;
    std::map<std::string, int> mine_;
    int players_ = 0;
    // version -> servers with an open seat, the fullest room first (rooms fill before new ones)
    std::map<std::string, std::vector<std::string>> elsewhere_;
    std::atomic<std::uint64_t> passes_{0};
    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace roomserver
