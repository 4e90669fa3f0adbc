// The rank index against a plain sort of the same players.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "services/gameserver/RankIndex.h"

namespace gameserver {
namespace {

using Rows = std::vector<RankIndex::Row>;

// The reference order: higher score first, ties by user id.
Rows Reference(const std::map<UserId, std::int32_t>& scores) {
    Rows rows;
    // Map keys are unique, so no two rows compare equal below. The order is therefore total, and
    // std::sort not being stable cannot change the result.
    for (auto [id, s] : scores) rows.push_back({id, s});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.score != b.score ? a.score > b.score : a.id < b.id;
    });
    return rows;
}

// Drops the scores, so comparisons made through this check which players are listed and in what
// order, not the score each row carries.
std::vector<UserId> Ids(const Rows& rows) {
    std::vector<UserId> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

TEST(RankIndexTest, RanksShareTiesAndSkipAfterThem) {
    RankIndex index(100);
    index.Offer(1, 50);
    index.Offer(2, 70);
    index.Offer(3, 50);
    index.Offer(4, 10);
    EXPECT_EQ(index.RankOf(2), 1);
    // A rank is one plus the number of players with a strictly higher score. Players 1 and 3 both
    // have only the 70 above them and share rank 2; player 4 has three above and gets 4, so rank 3
    // is not given out.
    EXPECT_EQ(index.RankOf(1), 2);
    EXPECT_EQ(index.RankOf(3), 2);
    EXPECT_EQ(index.RankOf(4), 4);
    EXPECT_EQ(index.RankOf(5), 0);  // no score, no rank
    EXPECT_EQ(Ids(index.Slice(0, 10)), (std::vector<UserId>{2, 1, 3, 4}));
}

TEST(RankIndexTest, OfferKeepsTheBetterScore) {
    RankIndex index(100);
    // Offer returns the score held after the call, not the one passed in: 30 offered against a
    // held 40 gives 40 back.
    EXPECT_EQ(index.Offer(7, 40), 40);
    EXPECT_EQ(index.Offer(7, 30), 40);
    EXPECT_EQ(index.Offer(7, 60), 60);
    EXPECT_EQ(index.Size(), 1);
    EXPECT_EQ(index.ScoreOf(7), 60);
    // A raised score has to leave its old place. If the entry for 40 stayed behind, the player
    // would be listed twice here.
    EXPECT_EQ(index.Slice(0, 5).size(), 1u);
}

TEST(RankIndexTest, ExtremeScoresAreRanked) {
    // The two scores sit at the ends of the range, 0 and the very value given to the constructor,
    // where an off-by-one in the bounds would show.
    RankIndex index(30000);
    index.Offer(1, 0);
    index.Offer(2, 30000);
    EXPECT_EQ(index.RankOf(2), 1);
    EXPECT_EQ(index.RankOf(1), 2);
    EXPECT_EQ(Ids(index.Slice(0, 2)), (std::vector<UserId>{2, 1}));
}

TEST(RankIndexTest, AroundIsCentredAndClampedAtBothEnds) {
    RankIndex index(1000);
    // Scores fall as ids rise, from 999 for player 1 to 980 for player 20, so a player's id is
    // also the expected rank.
    for (UserId id = 1; id <= 20; ++id) index.Offer(id, static_cast<std::int32_t>(1000 - id));
    struct Case {
        UserId user;
        int limit;
        UserId first;
        std::size_t count;
        std::int64_t rank;
    };
    // The window starts limit / 2 rows above the player and slides back inside the table when it
    // would run over an end. Player 19 with limit 5 would span 17 to 21, so it moves up to 16 to
    // 20 and still returns five rows.
    const Case cases[] = {
        {10, 5, 8, 5, 10},                       // middle: two above, the player, two below
        {10, 4, 8, 4, 10},                       // even limit: two above, one below
        {1, 5, 1, 5, 1},                         // top of the table
        {2, 5, 1, 5, 2},    {20, 5, 16, 5, 20},  // bottom of the table
        {19, 5, 16, 5, 19}, {5, 100, 1, 20, 5},  // more rows asked than exist
        {30, 5, 0, 0, 0},                        // no score
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so the player without a score passes only if Around
        // itself writes 0.
        std::int64_t rank = -1;
        auto rows = index.Around(c.user, c.limit, &rank);
        EXPECT_EQ(rank, c.rank) << c.user;
        ASSERT_EQ(rows.size(), c.count) << c.user;
        // front() on an empty vector is undefined, so the row checks are skipped for the case that
        // expects none.
        if (c.count) {
            EXPECT_EQ(rows.front().id, c.first) << c.user;
            auto ids = Ids(rows);
            EXPECT_NE(std::find(ids.begin(), ids.end(), c.user), ids.end());
        }
    }
}

TEST(RankIndexTest, MatchesAPlainSortUnderRandomUpdates) {
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    RankIndex index(500);
    std::map<UserId, std::int32_t> reference;
    std::vector<std::pair<UserId, std::int32_t>> initial;
    for (UserId id = 1; id <= 300; ++id) {
        auto s = static_cast<std::int32_t>(rng() % 60);  // many ties
        // Roughly a quarter of the players are left out of the load, and the updates below also
        // draw ids up to 400, so Offer meets both new and known players.
        if (rng() % 4 == 0) continue;
        initial.emplace_back(id, s);
        reference[id] = s;
    }
    index.Load(initial);
    for (int step = 0; step < 3000; ++step) {
        UserId id = 1 + rng() % 400;
        auto s = static_cast<std::int32_t>(rng() % 80);
        index.Offer(id, s);
        auto it = reference.find(id);
        // The same rule as Offer: a new player is added, a known one changes only for a strictly
        // better score.
        if (it == reference.end() || it->second < s) reference[id] = s;
        // The full comparison is costly, so it runs at step 0 and then after each further hundred
        // updates.
        if (step % 100 != 0) continue;
        auto want = Reference(reference);
        ASSERT_EQ(index.Size(), static_cast<std::int64_t>(want.size()));
        auto all = index.Slice(0, static_cast<int>(want.size()) + 5);
        ASSERT_EQ(Ids(all), Ids(want));
        // The last start leaves a page of three rows although 11 are asked for. The subtraction is
        // unsigned and needs at least three players in the table, which the initial load provides.
        for (std::size_t start :
             {std::size_t{0}, std::size_t{7}, want.size() / 2, want.size() - 3}) {
            auto page = index.Slice(static_cast<std::int64_t>(start), 11);
            Rows expect(
                want.begin() + static_cast<std::ptrdiff_t>(start),
                want.begin() + static_cast<std::ptrdiff_t>(std::min(start + 11, want.size())));
            ASSERT_EQ(Ids(page), Ids(expect)) << start;
        }
        for (const auto& [uid, score] : reference) {
            const auto mine = score;  // Clang 14 cannot capture a structured binding
            std::int64_t higher = std::count_if(want.begin(), want.end(),
                                                [&](const auto& r) { return r.score > mine; });
            ASSERT_EQ(index.RankOf(uid), higher + 1) << uid;
        }
    }
}

TEST(RankIndexTest, LoadKeepsTheBestOfDuplicateEntries) {
    RankIndex index(100);
    // The best score stands between two lower ones, so keeping either the first or the last
    // duplicate would fail.
    index.Load({{3, 10}, {3, 40}, {3, 20}, {4, 30}});
    EXPECT_EQ(index.Size(), 2);
    EXPECT_EQ(index.ScoreOf(3), 40);
    EXPECT_EQ(Ids(index.Slice(0, 5)), (std::vector<UserId>{3, 4}));
}

}  // namespace
}  // namespace gameserver
