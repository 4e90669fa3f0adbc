// The headless race: deterministic for a seed, the same race whether it runs on the rules alone
// or on the race scene's behaviours in a World, every runner finishes with a distinct place, and
// the scripted human's start and tapping show up in the result.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Animator.h"
#include "game/race/CharaController.h"
#include "game/race/RaceSimulator.h"
#include "game/race/WorldRaceSimulator.h"

namespace {

RaceSetup RaceWith(std::uint64_t seed, int level) {
    RaceSetup s;
    s.seed = seed;
    s.level = level;
    return s;
}

void ExpectDistinctPlaces(const RaceResult& r) {
    // Sorted, the places must read 1, 2, 3, 4, which rules out a shared place, a gap and a runner
    // left without one.
    std::array<int, 4> places{};
    for (int i = 0; i < 4; ++i) places[i] = r.lanes[i].place;
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::array<int, 4>{1, 2, 3, 4}));
    // A later place never has a shorter time.
    std::array<const LaneResult*, 4> byPlace{};
    for (auto& l : r.lanes) byPlace[static_cast<std::size_t>(l.place - 1)] = &l;
    // Equal times are allowed, since two runners can cross the line in the same step and still get
    // different places.
    for (int p = 1; p < 4; ++p) EXPECT_LE(byPlace[p - 1]->raceTime, byPlace[p]->raceTime);
}

}  // namespace

TEST(RaceSimulator, SameSeedGivesTheSameRaceStepForStep) {
    for (int level = 0; level <= 6; ++level) {
        RaceSetup s = RaceWith(1234 + static_cast<std::uint64_t>(level), level);
        // Makes the scripted human miss at random, so its draws have to repeat as well as those of
        // the race.
        s.tapper.missProbability = 0.1f;
        RaceResult a = RaceSimulator(s).Run();
        RaceResult b = RaceSimulator(s).Run();
        EXPECT_TRUE(a.finished);
        EXPECT_EQ(a.positionHash, b.positionHash) << "level " << level;
        EXPECT_EQ(a.fixedSteps, b.fixedSteps);
        EXPECT_EQ(a.playerLane, b.playerLane);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(a.lanes[i].place, b.lanes[i].place);
            EXPECT_EQ(a.lanes[i].raceTime, b.lanes[i].raceTime);
        }
    }
}

namespace {

// Floats are compared exactly, with no tolerance, since both sides should do the same arithmetic
// in the same order. The hash tells that two races differ; the fields after it, all checked even
// after a failure, help to tell where.
void ExpectSameRace(const RaceResult& a, const RaceResult& b) {
    EXPECT_EQ(a.positionHash, b.positionHash);
    EXPECT_EQ(a.fixedSteps, b.fixedSteps);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.playerLane, b.playerLane);
    EXPECT_EQ(a.finished, b.finished);
    EXPECT_EQ(a.rocketStart, b.rocketStart);
    EXPECT_EQ(a.falseStart, b.falseStart);
    EXPECT_EQ(a.maxCombo, b.maxCombo);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.lanes[i].place, b.lanes[i].place) << "lane " << i;
        EXPECT_EQ(a.lanes[i].raceTime, b.lanes[i].raceTime) << "lane " << i;
        EXPECT_EQ(a.lanes[i].statMaxSpeed, b.lanes[i].statMaxSpeed) << "lane " << i;
        EXPECT_EQ(a.lanes[i].statHp, b.lanes[i].statHp) << "lane " << i;
    }
}

}  // namespace

// The simulator keeps the rules' wiring apart from the behaviours that wire them in the race
// scene; the two must run one race, step for step, in every situation the race has.
TEST(RaceSimulator, RunsTheSameRaceAsTheBehavioursInAWorld) {
    struct Case {
        const char* what;
        std::uint64_t seed;
        int level;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*tweak)(RaceSetup&);
    };
    // Each row has its own seed and changes only what it names. In the row with 0.5 s frames, a
    // frame is longer than the third of a second that game time may advance at once, so both
    // simulators have to drop the same excess.
    const Case cases[] = {
        {"plain", 1, 0, [](RaceSetup&) {}},
        {"misses", 2, 3, [](RaceSetup& s) { s.tapper.missProbability = 0.2f; }},
        {"final level", 3, 6, [](RaceSetup& s) { s.tapper.tapsPerSecond = 12; }},
        {"level 4", 4, 4, [](RaceSetup& s) { s.tapper.tapsPerSecond = 16; }},
        {"level 5 strong", 5, 5,
         [](RaceSetup& s) {
             s.playerParameter = {100, 90, 80, 100};
         }},
        {"weak", 6, 1,
         [](RaceSetup& s) {
             s.playerParameter = {20, 20, 20, 20};
         }},
        {"tired", 7, 2,
         [](RaceSetup& s) {
             s.playerParameter = {100, 100, 20, 20};
             s.tapper.tapsPerSecond = 15;
         }},
        {"rocket start", 8, 2, [](RaceSetup& s) { s.tapper.firstTouchDelay = 0.03f; }},
        {"late first touch", 9, 2, [](RaceSetup& s) { s.tapper.firstTouchDelay = 0.7f; }},
        {"false start", 10, 1, [](RaceSetup& s) { s.tapper.firstTouchDelay = -0.3f; }},
        {"false start by key", 11, 1,
         [](RaceSetup& s) {
             // The same early touch as in the row before, but through the keyboard, which reaches
             // the input by another path than the on-screen buttons.
             s.tapper.firstTouchDelay = -0.2f;
             s.tapper.useKeyboard = true;
         }},
        {"keyboard at 60 Hz", 12, 3,
         [](RaceSetup& s) {
             s.tapper.useKeyboard = true;
             s.tapper.missProbability = 0.1f;
             s.frameSeconds = 1.0 / 60.0;
         }},
        {"keys faster than frames", 13, 0,
         [](RaceSetup& s) {
             s.tapper.useKeyboard = true;
             // 40 taps a second at 25 frames a second is 1.6 taps a frame, so some frames have to
             // take more than one key.
             s.tapper.tapsPerSecond = 40;
             s.frameSeconds = 1.0 / 25.0;
         }},
        {"one side only", 14, 0, [](RaceSetup& s) { s.tapper.alternate = false; }},
        {"silent human", 15, 0, [](RaceSetup& s) { s.tapper.tapsPerSecond = 0; }},
        {"no human", 16, 4, [](RaceSetup& s) { s.hasHuman = false; }},
        {"lane 3", 17, 2, [](RaceSetup& s) { s.playerLane = 3; }},
        {"60 Hz", 18, 3, [](RaceSetup& s) { s.frameSeconds = 1.0 / 60.0; }},
        {"10 Hz", 19, 3, [](RaceSetup& s) { s.frameSeconds = 0.1; }},
        {"slow frames hit the step cap", 20, 3, [](RaceSetup& s) { s.frameSeconds = 0.5; }},
        {"cut off", 21, 0,
         [](RaceSetup& s) {
             // An untapped runner needs over 15 s for the distance, so the limit of 8 ends the
             // race before the finish. Both simulators must stop at the same step and report the
             // same unfinished state.
             s.tapper.tapsPerSecond = 0;
             s.timeLimit = 8;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceSetup s = RaceWith(c.seed, c.level);
        c.tweak(s);
        // Both are built from the same setup and each runs the whole race by itself, so agreement
        // cannot come from shared progress.
        ExpectSameRace(RaceSimulator(s).Run(), WorldRaceSimulator(s).Run());
    }
}

TEST(WorldRaceSimulator, AnimatorsDoNotChangeTheRace) {
    RaceSetup s = RaceWith(21, 4);
    RaceResult plain = WorldRaceSimulator(s).Run();
    // Kept in a variable, unlike the run above, because its runner is examined after the race.
    WorldRaceSimulator sim(s, {.animators = true});
    RaceResult animated = sim.Run();
    EXPECT_EQ(plain.positionHash, animated.positionHash);
    // The runners did write their animators.
    auto* anim = sim.runner(0)->myAnimator;
    ASSERT_NE(anim, nullptr);
    // Exact equality: the animator must hold the runner's speed as it stood when the race ended,
    // not that of an earlier step.
    EXPECT_EQ(anim->GetFloat("Speed"), sim.runner(0)->mySpeed);
}

TEST(WorldRaceSimulator, TriggerFinishHandsOutTheSamePlacesAsThePositionCheck) {
    for (std::uint64_t seed = 30; seed < 36; ++seed) {
        // Seeds 30 to 35 give levels 2, 3, 4, 5, 6 and 0.
        RaceSetup s = RaceWith(seed, static_cast<int>(seed % 7));
        RaceResult own = RaceSimulator(s).Run();
        RaceResult trig = WorldRaceSimulator(s, {.finishTrigger = true}).Run();
        ASSERT_TRUE(trig.finished);
        // The hash covers the movement, while the places and times below depend on when the finish
        // is noticed. For those to match, the trigger must report a runner in the same step in
        // which the position check does.
        EXPECT_EQ(own.positionHash, trig.positionHash);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(own.lanes[i].place, trig.lanes[i].place);
            EXPECT_EQ(own.lanes[i].raceTime, trig.lanes[i].raceTime);
        }
    }
}

// Only the seed differs. If the hash did not react to the draws, the tests that expect equal
// hashes would prove little.
TEST(RaceSimulator, DifferentSeedsGiveDifferentRaces) {
    RaceResult a = RaceSimulator(RaceWith(1, 3)).Run();
    RaceResult b = RaceSimulator(RaceWith(2, 3)).Run();
    EXPECT_NE(a.positionHash, b.positionHash);
}

TEST(RaceSimulator, EveryRunnerFinishesWithItsOwnPlace) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        for (int level : {0, 3, 6}) {
            RaceResult r = RaceSimulator(RaceWith(seed, level)).Run();
            // Stops the test here, since places mean nothing until all runners are in.
            ASSERT_TRUE(r.finished) << "seed " << seed << " level " << level;
            ExpectDistinctPlaces(r);
            EXPECT_TRUE(r.lanes[static_cast<std::size_t>(r.playerLane)].isPlayer);
        }
    }
}

TEST(RaceSimulator, FinishTimeMatchesTheDistanceRun) {
    // The clock stops at the step that carried the runner over the line: 100 units at no more
    // than the top speed, and no less than the floor speed allows.
    RaceSetup s = RaceWith(7, 2);
    RaceSimulator sim(s);
    RaceResult r = sim.Run();
    for (int i = 0; i < 4; ++i) {
        const RunnerModel& c = sim.runner(i);
        // If the two speeds summed to 1, the cap would be 1 * 6 + 5 = 11. With the margin of 2,
        // the shortest time allowed is 100 / 13, about 7.7 s. The longest is 100 / 4.9, about 20.4
        // s, just under the floor speed of 5.
        const float cap = (c.maxSpeed + c.maxSpeedPlus) * 6 + 5;
        EXPECT_GE(r.lanes[i].raceTime, 100.0f / (cap + 2.0f));
        EXPECT_LE(r.lanes[i].raceTime, 100.0f / 4.9f);
        // At least 100 rather than exactly 100, because the last step usually carries a runner
        // past the line.
        EXPECT_GE(sim.position(i), 100.0f);
    }
}

TEST(RaceSimulator, StrongHumanBeatsLevelZeroAndWeakHumanLosesTheFinal) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        RaceSetup strong = RaceWith(seed, 0);
        strong.playerParameter = {100, 100, 100, 100};
        // Taps 0.1 s apart stay inside the combo window of 0.2 s, so this human has a combo on top
        // of the full parameters.
        strong.tapper.tapsPerSecond = 10;
        RaceResult a = RaceSimulator(strong).Run();
        EXPECT_EQ(a.lanes[static_cast<std::size_t>(a.playerLane)].place, 1) << seed;

        RaceSetup weak = RaceWith(seed, 6);
        weak.playerParameter = {20, 20, 20, 20};
        // Taps 0.25 s apart fall outside the combo window, so the weak human gets no combo either.
        weak.tapper.tapsPerSecond = 4;
        RaceResult b = RaceSimulator(weak).Run();
        EXPECT_EQ(b.lanes[static_cast<std::size_t>(b.playerLane)].place, 4) << seed;
    }
}

TEST(RaceSimulator, EarlyTouchIsAFalseStartAndQuickTouchARocketStart) {
    RaceSetup s = RaceWith(3, 1);
    // Fixes the lane, which the result must report unchanged.
    s.playerLane = 2;
    s.tapper.firstTouchDelay = -0.3f;
    RaceSimulator early(s);
    RaceResult a = early.Run();
    EXPECT_TRUE(a.falseStart);
    EXPECT_FALSE(a.rocketStart);
    EXPECT_EQ(a.playerLane, 2);

    // Only the delay changes. 0.03 s lies well inside the rocket window, which still holds at 0.09
    // s and is over at 0.125 s.
    s.tapper.firstTouchDelay = 0.03f;
    RaceResult b = RaceSimulator(s).Run();
    EXPECT_FALSE(b.falseStart);
    EXPECT_TRUE(b.rocketStart);
}

TEST(RaceSimulator, QuickAlternationBuildsACombo) {
    RaceSetup s = RaceWith(5, 0);
    s.tapper.tapsPerSecond = 10;
    // The first tap counts 0, so a combo of 50 takes 51 quick taps without a break, about 5 s of
    // racing.
    EXPECT_GE(RaceSimulator(s).Run().maxCombo, 50);
    s.tapper.tapsPerSecond = 4;  // 0.25 s apart: every tap starts again at 0
    EXPECT_EQ(RaceSimulator(s).Run().maxCombo, 0);
}

TEST(RaceSimulator, KeyboardTapperAlsoRaces) {
    RaceSetup s = RaceWith(11, 2);
    s.tapper.useKeyboard = true;
    s.frameSeconds = 1.0 / 60.0;
    RaceSimulator sim(s);
    RaceResult r = sim.Run();
    ASSERT_TRUE(r.finished);
    ExpectDistinctPlaces(r);
    // The history begins with the entry -1, so more than 50 entries mean that at least 50 key taps
    // were judged.
    EXPECT_GT(sim.input()->keyList.size(), 50u);
}

TEST(RaceSimulator, FourComputerRunnersWithoutAHuman) {
    RaceSetup s = RaceWith(9, 4);
    s.hasHuman = false;
    RaceSimulator sim(s);
    RaceResult r = sim.Run();
    // With no human the lane is -1, so it must not be used as an index into the lanes as the other
    // tests do.
    EXPECT_EQ(r.playerLane, -1);
    // There is no input object in such a race, so callers have to check for null before using it.
    EXPECT_EQ(sim.input(), nullptr);
    ASSERT_TRUE(r.finished);
    ExpectDistinctPlaces(r);
    for (auto& l : r.lanes) {
        EXPECT_FALSE(l.isPlayer);
        // The small slack allows for float rounding at the lower bound.
        EXPECT_GE(l.statMaxSpeed, 0.554f - 1e-5f);
    }
}

TEST(RaceSimulator, SilentHumanStillFinishesOnTheFloorSpeed) {
    RaceSetup s = RaceWith(13, 0);
    s.tapper.tapsPerSecond = 0;
    RaceResult r = RaceSimulator(s).Run();
    ASSERT_TRUE(r.finished);
    const LaneResult& me = r.lanes[static_cast<std::size_t>(r.playerLane)];
    // Never faster than the start speed, never slower than the floor.
    EXPECT_GT(me.raceTime, 100.0f / 6.5f);
    // At the floor speed of 5 the 100 units take 20 s; the extra 0.1 s leaves room for the finish
    // falling on a whole step. Together with the check above, the time must lie between about 15.4
    // and 20.1 s.
    EXPECT_LT(me.raceTime, 100.0f / 5.0f + 0.1f);
}

// A whole seeded race pinned by its hash: the draws, the rules and the float arithmetic are all
// our own, so every compiler and standard library runs this race. A change here is a change to
// the race itself.
TEST(RaceSimulator, ASeededRaceIsPinnedByItsHash) {
    RaceSetup s = RaceWith(7, 3);
    // Brings the tapper's random misses into the pinned race, so a change in the order of its
    // draws shows too.
    s.tapper.missProbability = 0.1f;
    const RaceResult rules = RaceSimulator(s).Run();
    EXPECT_EQ(rules.positionHash, 3219708740930857238ull);
    // Compared with the computed hash, not the number, so a failure here alone means that the two
    // simulators have drifted apart, while a failure above alone means that both changed together.
    EXPECT_EQ(WorldRaceSimulator(s).Run().positionHash, rules.positionHash);
}
