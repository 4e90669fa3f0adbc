#pragma once
// The rankings on Redis sorted sets, shared by every game server on the same PostgreSQL database.
// PostgreSQL stays the source of truth: a score reaches Redis only after its commit, and:
//   - the index is built from PostgreSQL when Redis holds none (first start, or a restart that
//     lost it): one server builds it beside the live sets and merges it in, then marks it built;
//   - a sweeper re-reads the players changed since the index's watermark (every score and name
//     change takes a number from PostgreSQL's change_seq) and applies them, so an index that
//     missed writes (a server killed between its commit and its index write, a restored old
//     snapshot) catches up;
//   - when Redis cannot be reached, holds no built index, or this server failed to write to it
//     since its last sweep, the reads go to PostgreSQL instead: slower, never a wrong rank.
// Members are zero-padded ids and the stored score is the negated score, so Redis's own order
// (score ascending, ties by member) is the ranking's order (better first, ties by id).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "services/gameserver/PostgresRankings.h"
#include "services/redis/RedisClient.h"
#include "services/redis/RedisScript.h"

namespace gameserver {

struct RedisIndexOptions {
    std::string prefix = "zipfoot:";  // every key starts with it
    std::chrono::milliseconds sweepEvery{500};
    std::chrono::milliseconds buildWait{30000};  // at start, for another server's build
    // For the build's long commands (merging a million players takes a while); the reads'
    // client when unset.
    std::shared_ptr<shared_redis::RedisClient> bulk;
};

class RedisRankings final : public Rankings {
  public:
    RedisRankings(std::shared_ptr<shared_redis::RedisClient> redis, std::shared_ptr<PgPool> pool,
                  RedisIndexOptions options = {});
    ~RedisRankings() override;

    void Take(const PlayerRow&) override {}
    // Builds the index when Redis has none, then starts the sweeper.
    bool Loaded(std::string* error) override;
    bool ScoreOf(Board board, UserId user, std::optional<std::int32_t>* score) override;
    bool RankOf(Board board, UserId user, std::int64_t* rank) override;
    bool Top(Board board, int limit, std::vector<RankRow>* rows) override;
    bool Around(Board board, UserId user, int limit, std::vector<RankRow>* rows,
                std::int64_t* rank) override;
    std::int32_t Offer(Board board, UserId user, std::int32_t score) override;
    void NameChanged(UserId user, const std::string& name) override;
    nlohmann::json Status() override;

    // One sweep (and a build when Redis holds no index) now; for tests and the sweeper.
    void SweepNow();
    std::uint64_t Builds() const { return builds_.load(); }
    std::uint64_t Fallbacks() const { return fallbacks_.load(); }

  private:
    std::string Key(const char* name) const { return options_.prefix + name; }
    std::string SetKey(Board board) const { return Key(board == Board::Time ? "time" : "wins"); }
    // The reply of a read script, or empty when the read must go to PostgreSQL.
    std::optional<shared_redis::RedisReply> Read(const shared_redis::RedisScript& script,
                                                 Board board, std::vector<std::string> args);
    void WriteFailed();
    bool Build();
    bool Sweep();
    void RunSweeper();

    std::shared_ptr<shared_redis::RedisClient> redis_;
    std::shared_ptr<PgPool> pool_;
    RedisIndexOptions options_;
    PostgresRankings fallback_;

    std::atomic<std::uint64_t> writeFailures_{0};
    std::atomic<std::uint64_t> sweptFailures_{0};  // write failures a later sweep has mended
    std::atomic<std::uint64_t> builds_{0};
    std::atomic<std::uint64_t> fallbacks_{0};
    std::atomic<std::uint64_t> sweptRows_{0};

    std::mutex sweepMutex_;  // one sweep at a time
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::int64_t>> seen_;

    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
    std::thread sweeper_;
};

}  // namespace gameserver
