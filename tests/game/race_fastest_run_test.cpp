// The fastest run the rules allow, which the game server holds every best time to.
#include <gtest/gtest.h>

#include "game/race/FastestRun.h"
#include "game/race/RaceSimulator.h"

namespace {

TEST(FastestRunTest, NoRaceOfTheRulesBeatsTheBound) {
    // The best runner from a rocket start, tapping ever faster.
    const float bound = FastestRaceMilliseconds() / 1000.0f;
    for (float tps : {12.0f, 20.0f, 40.0f}) {
        RaceSetup setup;
        setup.seed = 3;
        setup.playerLane = 1;
        setup.playerParameter = {100, 100, 100, 100};
        setup.tapper.tapsPerSecond = tps;
        setup.tapper.firstTouchDelay = 0.02f;
        RaceSimulator race(setup);
        auto result = race.Run();
        const auto& lane = result.lanes[1];
        ASSERT_TRUE(lane.isPlayer);
        ASSERT_GT(lane.raceTime, 0.0f) << tps;
        EXPECT_GE(lane.raceTime, bound) << tps;
        // The bound is the rules' own limit, not a guess far below every real race.
        EXPECT_LT(lane.raceTime, bound * 1.6f) << tps;
    }
}

}  // namespace
