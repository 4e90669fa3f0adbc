#pragma once
// The rankings read straight from the PostgreSQL tables with the players' scores: correct for any
// number of servers, slower than an index (a rank counts the better scores). The Redis index
// falls back to it, and it serves alone when no index is configured.
#include <atomic>
#include <memory>

#include "services/gameserver/Postgres.h"
#include "services/gameserver/Rankings.h"

namespace gameserver {

class PostgresRankings final : public Rankings {
  public:
    explicit PostgresRankings(std::shared_ptr<PgPool> pool);

    void Take(const PlayerRow&) override {}
    bool Loaded(std::string*) override { return true; }
    bool ScoreOf(Board board, UserId user, std::optional<std::int32_t>* score) override;
    bool RankOf(Board board, UserId user, std::int64_t* rank) override;
    bool Top(Board board, int limit, std::vector<RankRow>* rows) override;
    bool Around(Board board, UserId user, int limit, std::vector<RankRow>* rows,
                std::int64_t* rank) override;
    std::int32_t Offer(Board board, UserId user, std::int32_t score) override;
    void NameChanged(UserId, const std::string&) override {}
    nlohmann::json Status() override;

    std::uint64_t Queries() const { return queries_.load(); }

  private:
    std::shared_ptr<PgPool> pool_;
    std::atomic<std::uint64_t> queries_{0};
};

}  // namespace gameserver
