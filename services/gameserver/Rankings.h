#pragma once
// The two rankings as the endpoints read them: a player's held score and rank (1 + the number of
// strictly better scores), the top rows and the rows around a player (higher score first, tied
// players by id), each row with the player's name. The default keeps them in this process's
// memory; a shared index lets several servers answer the same rankings.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "services/gameserver/Store.h"

namespace gameserver {

inline constexpr std::int32_t kTimeBase = 30000;  // time score = 30000 - best time in ms
inline constexpr std::int32_t kMaxWins = 1000000;

struct RankRow {
    UserId id = 0;
    std::int32_t score = 0;
    std::string name;
    bool operator==(const RankRow&) const = default;
};

// The reads return false when the ranking cannot be read right now; the request then fails as a
// storage failure instead of showing a guess. Safe to call from several threads at once.
class Rankings {
  public:
    virtual ~Rankings() = default;

    // Start-up: every stored player is offered once, then Loaded is called.
    virtual void Take(const PlayerRow& player) = 0;
    virtual bool Loaded(std::string* error) = 0;

    virtual bool ScoreOf(Board board, UserId user, std::optional<std::int32_t>* score) = 0;
    // 0 when the player has no score.
    virtual bool RankOf(Board board, UserId user, std::int64_t* rank) = 0;
    virtual bool Top(Board board, int limit, std::vector<RankRow>* rows) = 0;
    // limit rows centred on the player (fewer when the table is short; none without a score),
    // with the player's rank read together with them.
    virtual bool Around(Board board, UserId user, int limit, std::vector<RankRow>* rows,
                        std::int64_t* rank) = 0;

    // After the store committed a better score: returns the score now held (the better of the
    // held and the offered one).
    virtual std::int32_t Offer(Board board, UserId user, std::int32_t score) = 0;
    // After the store committed a new name ("" clears it).
    virtual void NameChanged(UserId user, const std::string& name) = 0;

    // Counters for the status page.
    virtual nlohmann::json Status() = 0;
};

}  // namespace gameserver
