#pragma once
// In-memory ranking over a score range, so that a rank or a page of a list costs a few tree steps
// instead of a scan of every player. A Fenwick tree counts players per score (highest score
// first); per-score buckets, sorted by user id, give the order of tied players. The range starts
// as given and doubles when a higher score arrives, up to a ceiling, so it is sized by the data.
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "services/gameserver/Store.h"

namespace gameserver {

class RankIndex {
  public:
    struct Row {
        UserId id = 0;
        std::int32_t score = 0;
    };

    // Scores run from 0 to maxScore inclusive; the range grows up to ceiling when needed.
    explicit RankIndex(std::int32_t maxScore, std::int32_t ceiling = 0);

    // Replaces the content with these (user, score) pairs in one pass; for start-up.
    void Load(const std::vector<std::pair<UserId, std::int32_t>>& entries);

    std::int32_t MaxScore() const;
    std::optional<std::int32_t> ScoreOf(UserId user) const;
    // Keeps the better of the held and the offered score; returns the score now held.
    std::int32_t Offer(UserId user, std::int32_t score);
    // 1 + the number of players with a strictly higher score; 0 when the player has no score.
    std::int64_t RankOf(UserId user) const;
    std::int64_t Size() const;

    // Rows in rank order (ties by user id) starting at 0-based position start.
    std::vector<Row> Slice(std::int64_t start, int count) const;
    // limit rows centred on the player (fewer when the table is short); empty without a score.
    // Also gives the player's rank, read under the same lock as the rows.
    std::vector<Row> Around(UserId user, int limit, std::int64_t* rank) const;

  private:
    std::size_t Slot(std::int32_t score) const {
        return static_cast<std::size_t>(maxScore_ - score);
    }
    // Players in slots [0, slot], i.e. with a score at least that of slot.
    std::int64_t CountUpTo(std::size_t slot) const;
    void Add(std::size_t slot, std::int32_t delta);
    // Smallest slot whose running count exceeds position; tree must hold more than position.
    std::size_t SlotAt(std::int64_t position) const;
    std::int64_t PositionOf(UserId user, std::int32_t score) const;
    std::vector<Row> SliceLocked(std::int64_t start, int count) const;
    // Rebuilds over [0, maxScore] from entries; the lock is held.
    void Rebuild(std::int32_t maxScore,
                 const std::vector<std::pair<UserId, std::int32_t>>& entries);

    std::int32_t maxScore_;
    std::int32_t ceiling_;
    std::vector<std::uint32_t> tree_;           // Fenwick tree, 1-based, over slots
    std::vector<std::vector<UserId>> buckets_;  // per slot, sorted by id
    std::vector<std::int32_t> scoreByUser_;     // -1 = no score
    std::int64_t size_ = 0;
    std::size_t topBit_ = 1;
    mutable std::shared_mutex mutex_;
};

}  // namespace gameserver
