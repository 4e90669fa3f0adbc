/*
 * Queues writes from many threads and runs them in groups on one thread, each group in a single
 * transaction. Submit, Stop and Run share the queue and the two flags under mutex_; the
 * transaction and the callbacks run without it, so new writes can queue up meanwhile.
 */
#include "services/gameserver/EntryWriter.h"

namespace gameserver {

EntryWriter::EntryWriter(std::shared_ptr<GameStore> store, int storageFailure, std::size_t maxGroup)
    : store_(std::move(store)), storageFailure_(storageFailure), maxGroup_(maxGroup) {}

EntryWriter::~EntryWriter() {
    Stop();
}

void EntryWriter::Start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

void EntryWriter::Submit(Write write, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (started_ && !stopping_) {
            queue_.push_back({std::move(write), std::move(done)});
            wake_.notify_one();
            return;
        }
    }
    // Called outside the lock and on the caller's own thread, unlike the callbacks of accepted
    // writes.
    done(storageFailure_);
}

void EntryWriter::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!started_) return;
        stopping_ = true;
        wake_.notify_one();
    }
    // Joined without the mutex, which Run needs to take the remaining items.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    started_ = false;
}

void EntryWriter::Run() {
    std::vector<Item> group;
    std::vector<int> results;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and everything is written
            if (queue_.size() <= maxGroup_) {
                group.swap(queue_);
            } else {
                // With 2500 waiting and a limit of 1024, the groups are 1024, 1024 and 452, in
                // order of arrival.
                auto cut = queue_.begin() + static_cast<std::ptrdiff_t>(maxGroup_);
                group.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(cut));
                queue_.erase(queue_.begin(), cut);
            }
        }
        results.assign(group.size(), storageFailure_);
        // One write's errcd does not undo the group, as the lambda returns nothing.
        bool committed = store_->InOneTransaction([&] {
            for (std::size_t i = 0; i < group.size(); ++i) results[i] = group[i].write(*store_);
        });
        groups_.fetch_add(1);
        writes_.fetch_add(group.size());
        if (!committed) failedGroups_.fetch_add(1);
        for (std::size_t i = 0; i < group.size(); ++i) {
            group[i].done(committed ? results[i] : storageFailure_);
        }
        // The swap above relies on this: items left here would return to the queue and be written
        // again.
        group.clear();
    }
}

}  // namespace gameserver
