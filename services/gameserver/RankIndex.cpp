/*
 * Keeps scores in order so that ranks and slices are found without sorting the players.
 * scoreByUser_ holds a player's score or -1, buckets_ the sorted ids that share a score, and tree_
 * a Fenwick tree of the bucket sizes; slot 0 is the highest score. These and size_ must change
 * together under the exclusive lock. Rebuild, CountUpTo, Add, SlotAt, PositionOf and SliceLocked
 * take no lock and rely on their callers for it.
 */
#include "services/gameserver/RankIndex.h"

#include <algorithm>
#include <mutex>

namespace gameserver {

RankIndex::RankIndex(std::int32_t maxScore, std::int32_t ceiling)
    : maxScore_(maxScore), ceiling_(std::max(ceiling, maxScore)) {
    Rebuild(maxScore, {});
}

std::int32_t RankIndex::MaxScore() const {
    std::shared_lock lock(mutex_);
    return maxScore_;
}

void RankIndex::Load(const std::vector<std::pair<UserId, std::int32_t>>& entries) {
    std::unique_lock lock(mutex_);
    std::int32_t range = maxScore_;
    for (const auto& e : entries) {
        // From a range of 1023, a score of 3000 leads to 2047 and then 4095. The 64-bit step
        // cannot overflow, and growth stops at the ceiling.
        while (e.second > range && range < ceiling_) {
            range = static_cast<std::int32_t>(
                std::min<std::int64_t>(2 * std::int64_t{range} + 1, ceiling_));
        }
    }
    Rebuild(range, entries);
}

void RankIndex::Rebuild(std::int32_t maxScore,
                        const std::vector<std::pair<UserId, std::int32_t>>& entries) {
    maxScore_ = maxScore;
    // One entry more than there are slots, because Fenwick indexes start at 1: slot s is counted
    // at s + 1.
    tree_.assign(static_cast<std::size_t>(maxScore) + 2, 0);
    buckets_.clear();
    buckets_.resize(static_cast<std::size_t>(maxScore) + 1);
    topBit_ = 1;
    while (topBit_ * 2 <= buckets_.size()) topBit_ *= 2;
    scoreByUser_.clear();
    size_ = 0;
    UserId maxId = 0;
    for (const auto& [id, score] : entries) maxId = std::max(maxId, id);
    scoreByUser_.assign(entries.empty() ? 0 : static_cast<std::size_t>(maxId) + 1, -1);
    for (const auto& [id, score] : entries) {
        if (score < 0 || score > maxScore_) continue;
        auto& held = scoreByUser_[id];
        // A repeated id keeps its best score. The buckets are not sorted yet, hence the linear
        // find, and tree_ still holds plain counts, so it is changed directly and not through Add.
        if (held >= 0) {
            if (held >= score) continue;
            auto& old = buckets_[Slot(held)];
            old.erase(std::find(old.begin(), old.end(), id));
            tree_[Slot(held) + 1] -= 1;
            --size_;
        }
        held = score;
        buckets_[Slot(score)].push_back(id);
        tree_[Slot(score) + 1] += 1;
        ++size_;
    }
    for (auto& b : buckets_) std::sort(b.begin(), b.end());
    // Linear Fenwick build from the per-slot counts placed above.
    for (std::size_t i = 1; i < tree_.size(); ++i) {
        // i & (~i + 1) is the lowest set bit, so 6 passes its sum to 8. Going upwards, an entry is
        // complete before it is passed on.
        std::size_t parent = i + (i & (~i + 1));
        if (parent < tree_.size()) tree_[parent] += tree_[i];
    }
}

std::int64_t RankIndex::CountUpTo(std::size_t slot) const {
    std::int64_t sum = 0;
    // For slot 5 this adds tree_[6], covering slots 4 and 5, and tree_[4], covering slots 0 to 3.
    for (std::size_t i = slot + 1; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
}

void RankIndex::Add(std::size_t slot, std::int32_t delta) {
    for (std::size_t i = slot + 1; i < tree_.size(); i += i & (~i + 1)) {
        tree_[i] = static_cast<std::uint32_t>(static_cast<std::int64_t>(tree_[i]) + delta);
    }
}

std::size_t RankIndex::SlotAt(std::int64_t position) const {
    // Binary lifting: find the largest prefix whose count is <= position.
    std::size_t pos = 0;
    // The position must be below size_. With 2, 0 and 3 players in slots 0 to 2, position 2 passes
    // the first two slots, the empty one included, and gives slot 2.
    std::int64_t remaining = position;
    for (std::size_t step = topBit_; step > 0; step /= 2) {
        std::size_t next = pos + step;
        if (next < tree_.size() && tree_[next] <= remaining) {
            pos = next;
            remaining -= tree_[next];
        }
    }
    return pos;  // 1-based prefix length == 0-based slot of the next element
}

std::optional<std::int32_t> RankIndex::ScoreOf(UserId user) const {
    std::shared_lock lock(mutex_);
    if (user >= scoreByUser_.size() || scoreByUser_[user] < 0) return std::nullopt;
    return scoreByUser_[user];
}

std::int32_t RankIndex::Offer(UserId user, std::int32_t score) {
    std::unique_lock lock(mutex_);
    if (score > maxScore_ && maxScore_ < ceiling_) {
        // Rebuild clears scoreByUser_, so the scores are copied out first. Slots count down from
        // maxScore_, so a larger range moves every player to another slot.
        std::vector<std::pair<UserId, std::int32_t>> entries;
        entries.reserve(static_cast<std::size_t>(size_));
        for (std::size_t id = 0; id < scoreByUser_.size(); ++id) {
            if (scoreByUser_[id] >= 0)
                entries.emplace_back(static_cast<UserId>(id), scoreByUser_[id]);
        }
        std::int32_t range = maxScore_;
        while (score > range && range < ceiling_) {
            range = static_cast<std::int32_t>(
                std::min<std::int64_t>(2 * std::int64_t{range} + 1, ceiling_));
        }
        Rebuild(range, entries);
    }
    // Must follow the growth, which may have raised maxScore_; this cuts scores past the ceiling
    // or below 0.
    score = std::clamp(score, 0, maxScore_);
    if (user >= scoreByUser_.size()) {
        scoreByUser_.resize(std::max<std::size_t>(user + 1, scoreByUser_.size() * 3 / 2), -1);
    }
    // Taken after the resize, which may move the elements. A new player has -1, below any clamped
    // score.
    auto& held = scoreByUser_[user];
    if (held >= score) return held;
    if (held >= 0) {
        auto& old = buckets_[Slot(held)];
        old.erase(std::lower_bound(old.begin(), old.end(), user));
        Add(Slot(held), -1);
        --size_;
    }
    held = score;
    auto& bucket = buckets_[Slot(score)];
    bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), user), user);
    Add(Slot(score), 1);
    ++size_;
    return score;
}

std::int64_t RankIndex::RankOf(UserId user) const {
    std::shared_lock lock(mutex_);
    if (user >= scoreByUser_.size() || scoreByUser_[user] < 0) return 0;
    std::size_t slot = Slot(scoreByUser_[user]);
    // Equal scores share a rank: 900, 900, 800 rank 1, 1, 3.
    return 1 + (slot == 0 ? 0 : CountUpTo(slot - 1));
}

std::int64_t RankIndex::Size() const {
    std::shared_lock lock(mutex_);
    return size_;
}

// Gives the zero-based place in the full order, where ties go by id, so tied players differ here
// though RankOf gives them one rank.
std::int64_t RankIndex::PositionOf(UserId user, std::int32_t score) const {
    std::size_t slot = Slot(score);
    std::int64_t above = slot == 0 ? 0 : CountUpTo(slot - 1);
    const auto& bucket = buckets_[slot];
    return above + (std::lower_bound(bucket.begin(), bucket.end(), user) - bucket.begin());
}

std::vector<RankIndex::Row> RankIndex::SliceLocked(std::int64_t start, int count) const {
    std::vector<Row> rows;
    if (start < 0 || count <= 0 || start >= size_) return rows;
    rows.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, size_ - start)));
    std::int64_t position = start;
    while (static_cast<int>(rows.size()) < count && position < size_) {
        std::size_t slot = SlotAt(position);
        std::int64_t first = slot == 0 ? 0 : CountUpTo(slot - 1);
        const auto& bucket = buckets_[slot];
        auto score = static_cast<std::int32_t>(maxScore_ - static_cast<std::int32_t>(slot));
        // Only the first bucket can be entered partway; after it, position is at the start of the
        // next filled one.
        for (auto i = static_cast<std::size_t>(position - first);
             i < bucket.size() && static_cast<int>(rows.size()) < count; ++i) {
            rows.push_back({bucket[i], score});
            ++position;
        }
    }
    return rows;
}

std::vector<RankIndex::Row> RankIndex::Slice(std::int64_t start, int count) const {
    std::shared_lock lock(mutex_);
    return SliceLocked(start, count);
}

std::vector<RankIndex::Row> RankIndex::Around(UserId user, int limit, std::int64_t* rank) const {
    std::shared_lock lock(mutex_);
    if (rank) *rank = 0;
    if (user >= scoreByUser_.size() || scoreByUser_[user] < 0 || limit <= 0) return {};
    std::int32_t score = scoreByUser_[user];
    std::size_t slot = Slot(score);
    if (rank) *rank = 1 + (slot == 0 ? 0 : CountUpTo(slot - 1));
    std::int64_t position = PositionOf(user, score);
    // With 100 players, position 98 and a limit of 5, start goes from 96 to 95, so the list stays
    // full. The clamp to 0 comes last because fewer players than the limit give a negative start.
    std::int64_t start = position - limit / 2;
    start = std::min(start, size_ - limit);
    start = std::max<std::int64_t>(start, 0);
    return SliceLocked(start, limit);
}

}  // namespace gameserver
