#pragma once
// The one writer of the game server's storage. Requests hand it their writes; it commits every
// write that arrived together in one transaction and only then reports each one, so an answered
// request is on disk and many arrivals cost one commit.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "services/gameserver/Store.h"

namespace gameserver {

class EntryWriter {
  public:
    // Runs inside the group's transaction; returns an errcd (0 = written).
    using Write = std::function<int(GameStore&)>;
    // After the commit, on the writer's thread: the write's errcd, or a storage failure when the
    // group did not commit.
    using Done = std::function<void(int errcd)>;

    EntryWriter(std::shared_ptr<GameStore> store, int storageFailure, std::size_t maxGroup = 1024);
    ~EntryWriter();
    EntryWriter(const EntryWriter&) = delete;
    EntryWriter& operator=(const EntryWriter&) = delete;

    void Start();
    void Submit(Write write, Done done);
    // Finishes every write already submitted, then stops. Later submissions fail at once.
    void Stop();

    std::uint64_t Groups() const { return groups_.load(); }
    std::uint64_t Writes() const { return writes_.load(); }
    std::uint64_t FailedGroups() const { return failedGroups_.load(); }

  private:
    struct Item {
        Write write;
        Done done;
    };
    void Run();

    std::shared_ptr<GameStore> store_;
    int storageFailure_;
    std::size_t maxGroup_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Item> queue_;
    bool stopping_ = false;
    bool started_ = false;
    std::thread thread_;
    std::atomic<std::uint64_t> groups_{0};
    std::atomic<std::uint64_t> writes_{0};
    std::atomic<std::uint64_t> failedGroups_{0};
};

}  // namespace gameserver
