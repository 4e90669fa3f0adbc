// The online race's arithmetic: points and coins by place, time and room size, the master's
// place correction and the podium slots.
#include <gtest/gtest.h>

#include "game/online/OnlineRules.h"

using namespace online;

TEST(OnlineRules, CoinsFollowThePlaceAndTheRoomSize) {
    struct Case {
        int rank, players;
        float time;
        int coins;
    } cases[] = {
        {1, 4, 11.5f, 1500 + 1200 - 1150},  // index 0
        {4, 4, 11.5f, 100},                 // index 3: 50 + 1200 - 1150
        {4, 4, 30.0f, 50},                  // ... and its minimum when slow
        {1, 4, 30.0f, 400},                 // minimum of index 0
        {1, 2, 11.5f, 300 + 1200 - 1150},   // two players: place 1 uses index 2
        {2, 2, 11.5f, 100},                 // ... place 2 index 3: max(50, 50 + 50)
        {1, 2, 15.3f, 100},                 // max(100, 300 + 1200 - 1530)
        {2, 2, 15.34f, 50},
        {3, 3, 12.0f, 50},
        {5, 4, 12.0f, 50},  // no place in the room: paid as the last
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateCoin(c.rank, c.time, c.players), c.coins)
            << "rank " << c.rank << " of " << c.players << " in " << c.time;
}

TEST(OnlineRules, PointsGrowWithTheRunnersBeaten) {
    // ((2200 - 1150) div 2) × 1.3 × 1.25 = 853 (truncated).
    EXPECT_EQ(CalculatePoints(1, 11.5f, 4), 853);
    EXPECT_EQ(CalculatePoints(4, 11.5f, 4), 656);  // 525 × 1.25
    EXPECT_EQ(CalculatePoints(2, 15.34f, 2), 416);
    EXPECT_EQ(CalculatePoints(1, 15.3f, 2), 460);
}

TEST(OnlineRules, PlaceCorrectionGivesTiesToTheEarlierRunner) {
    struct Case {
        std::vector<int> claimed, corrected;
    } cases[] = {
        {{1, 1}, {1, 2}},
        {{1, 1, 3}, {1, 2, 3}},
        {{2, 1, 3, 4}, {2, 1, 3, 4}},  // nothing to mend
        {{2, 3, 4, 4}, {1, 2, 3, 4}},  // place 1 missing, then a tie at 4
        {{1, 3, 3, 3}, {1, 2, 3, 4}},
        {{4, 4, 4, 4}, {3, 4, 5, 6}},  // only the step below a held place is filled
    };
    for (Case& c : cases) {
        std::vector<int> places = c.claimed;
        CheckPlayerResults(places);
        EXPECT_EQ(places, c.corrected) << ::testing::PrintToString(c.claimed);
    }
}

TEST(OnlineRules, PlaceCorrectionAnnouncesEveryChangeInOrder) {
    std::vector<int> places{1, 1};
    const auto changes = CheckPlayerResults(places);
    // Each runner of a shared place is renumbered, the first one too.
    EXPECT_EQ(changes, (std::vector<PlaceChange>{{0, 1}, {1, 2}}));
}

TEST(OnlineRules, PodiumMovesARunnerDownWhenItsStepIsTaken) {
    auto spots = SetPodium({1, 1, 3, 4});
    ASSERT_EQ(spots.size(), 4u);
    EXPECT_EQ(spots[0].slot, 0);
    EXPECT_EQ(spots[1].slot, 1);  // treated as second
    EXPECT_EQ(spots[1].place, 2);
    EXPECT_EQ(spots[2].slot, 2);
    EXPECT_EQ(spots[3].slot, 3);

    spots = SetPodium({4, 4, 0});
    EXPECT_EQ(spots[0].slot, 3);
    EXPECT_EQ(spots[1].slot, -1);  // no step left
    EXPECT_EQ(spots[1].place, 5);
    EXPECT_EQ(spots[2].slot, -1);  // an unfinished runner stays where it is
    EXPECT_EQ(spots[2].place, 0);
}
