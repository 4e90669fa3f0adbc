#pragma once
// The rankings of one server process: a RankIndex per board and the names, in memory, filled
// from the store at start and kept up to date after each commit.
#include <mutex>
#include <unordered_map>

#include "services/gameserver/RankIndex.h"
#include "services/gameserver/Rankings.h"

namespace gameserver {

class MemoryRankings final : public Rankings {
  public:
    MemoryRankings();

    void Take(const PlayerRow& player) override;
    bool Loaded(std::string* error) override;
    bool ScoreOf(Board board, UserId user, std::optional<std::int32_t>* score) override;
    bool RankOf(Board board, UserId user, std::int64_t* rank) override;
    bool Top(Board board, int limit, std::vector<RankRow>* rows) override;
    bool Around(Board board, UserId user, int limit, std::vector<RankRow>* rows,
                std::int64_t* rank) override;
    std::int32_t Offer(Board board, UserId user, std::int32_t score) override;
    void NameChanged(UserId user, const std::string& name) override;
    nlohmann::json Status() override;

    const RankIndex& Index(Board board) const { return board == Board::Time ? time_ : wins_; }

  private:
    RankIndex& Of(Board board) { return board == Board::Time ? time_ : wins_; }
    std::vector<RankRow> Named(const std::vector<RankIndex::Row>& rows);

    RankIndex time_;
    RankIndex wins_;
    std::vector<std::pair<UserId, std::int32_t>> loadTimes_;
    std::vector<std::pair<UserId, std::int32_t>> loadWins_;
    std::mutex namesMutex_;
    std::unordered_map<UserId, std::string> names_;  // only players who set a name
};

}  // namespace gameserver
