/*
 * Answers ranking questions from two score indexes and a name table. At start, Take gathers scores
 * and Loaded turns them into the indexes; later, Offer and NameChanged apply single changes.
 * Loading replaces what an index held, so Loaded must come before the first Offer. The indexes
 * lock themselves, namesMutex_ guards the names, and the gathering vectors have no lock.
 */
#include "services/gameserver/MemoryRankings.h"

namespace gameserver {

namespace {
// The wins range starts small and doubles as counts arrive, so a young server holds little.
constexpr std::int32_t kInitialWinsRange = 1023;
}  // namespace

MemoryRankings::MemoryRankings() : time_(kTimeBase), wins_(kInitialWinsRange, kMaxWins) {}

void MemoryRankings::Take(const PlayerRow& p) {
    // A player without a score on a board is left out of its index, since 0 would count as a real
    // score.
    if (p.timeScore) loadTimes_.emplace_back(p.id, *p.timeScore);
    if (p.winScore) loadWins_.emplace_back(p.id, *p.winScore);
    if (!p.name.empty()) {
        std::lock_guard lock(namesMutex_);
        names_[p.id] = p.name;
    }
}

bool MemoryRankings::Loaded(std::string*) {
    time_.Load(loadTimes_);
    wins_.Load(loadWins_);
    loadTimes_ = {};
    loadWins_ = {};
    return true;
}

bool MemoryRankings::ScoreOf(Board board, UserId user, std::optional<std::int32_t>* score) {
    *score = Of(board).ScoreOf(user);
    return true;
}

bool MemoryRankings::RankOf(Board board, UserId user, std::int64_t* rank) {
    *rank = Of(board).RankOf(user);
    return true;
}

std::vector<RankRow> MemoryRankings::Named(const std::vector<RankIndex::Row>& rows) {
    std::vector<RankRow> out;
    out.reserve(rows.size());
    // The rows were copied out before this lock is taken, so a rename in between shows the new
    // name beside the earlier score.
    std::lock_guard lock(namesMutex_);
    for (const auto& r : rows) {
        auto it = names_.find(r.id);
        out.push_back({r.id, r.score, it == names_.end() ? std::string() : it->second});
    }
    return out;
}

bool MemoryRankings::Top(Board board, int limit, std::vector<RankRow>* rows) {
    *rows = Named(Of(board).Slice(0, limit));
    return true;
}

bool MemoryRankings::Around(Board board, UserId user, int limit, std::vector<RankRow>* rows,
                            std::int64_t* rank) {
    *rows = Named(Of(board).Around(user, limit, rank));
    return true;
}

// Returns the score the index holds afterwards: offering 40 to a player who has 50 returns 50.
std::int32_t MemoryRankings::Offer(Board board, UserId user, std::int32_t score) {
    return Of(board).Offer(user, score);
}

void MemoryRankings::NameChanged(UserId user, const std::string& name) {
    std::lock_guard lock(namesMutex_);
    if (name.empty()) {
        names_.erase(user);
    } else {
        names_[user] = name;
    }
}

nlohmann::json MemoryRankings::Status() {
    return {{"index", "memory"},
            {"timed", time_.Size()},
            {"withWins", wins_.Size()},
            {"winsRange", wins_.MaxScore()}};
}

}  // namespace gameserver
