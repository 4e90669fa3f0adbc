// The computer opponents: statistic bands per level drawn in a fixed order, the rhythm of fixed
// steps with its early skips and late double taps, and what SetGameLevel does to each kind of
// runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/World.h"
#include "game/race/CharaController.h"
#include "game/race/EnemyAIScript.h"

namespace {

// A runner that remembers at which of its tapper's steps each tap came.
class CountingChara : public CharaController {
  public:
    // Has to be set before the race starts, because a tap reads the step number through it without
    // a null check. MakeCpu does this.
    EnemyAIScript* ai = nullptr;
    std::map<int, int> tapsAtStep;
    // Counts under the tapper's current step before passing the tap on, so a double tap shows as 2
    // under one key. A step without a tap has no entry at all, which the tests below rely on when
    // they walk the map.
    void ButtonTapSuccese() override {
        ++tapsAtStep[ai->frameCount];
        CharaController::ButtonTapSuccese();
    }
};

// Plain pointers to components that belong to the world; they are good only until the object is
// destroyed or the world goes out of scope.
struct Cpu {
    CountingChara* chara;
    EnemyAIScript* ai;
};

Cpu MakeCpu(engine::World& w) {
    engine::World::BuildScope scope(w);
    engine::GameObject* go = w.CreateObject("Chara");
    auto* c = go->AddComponent<CountingChara>();
    auto* ai = go->AddComponent<EnemyAIScript>();
    c->ai = ai;
    return {c, ai};
}

constexpr float kDf = engine::Time::kFixedDeltaTime;

// Runs `steps` fixed steps of racing for a computer runner with the given rhythm.
Cpu RaceCpu(engine::World& w, int tapFrameNum, int steps) {
    Cpu cpu = MakeCpu(w);
    cpu.chara->SetEnemyParameter(3);
    // Set by hand because SetGameLevel would draw the rhythm at random. That is also why the
    // statistics come from SetEnemyParameter, which leaves the rhythm alone.
    cpu.ai->tapFrameNum = tapFrameNum;
    // A frame of no length lets the start hooks run before the race without using up a fixed step.
    // Each later frame is exactly one step long, so `steps` frames leave frameCount at `steps`.
    w.RunFrame(0);
    cpu.chara->RaceStart();
    for (int i = 0; i < steps; ++i) w.RunFrame(kDf);
    return cpu;
}

// Top speed has its own limits, as its share can differ from that of the other three statistics.
// In the table this shows only at level 6: 1.054 to 1.124 against 1.06 to 1.13.
struct Band {
    int level;
    float speedMin, speedMax, otherMin, otherMax;
};
// The resulting statistics per level.
const Band kBands[] = {
    {0, 0.05f, 0.15f, 0.05f, 0.15f},     {1, 0.17f, 0.32f, 0.17f, 0.32f},
    {2, 0.29f, 0.49f, 0.29f, 0.49f},     {3, 0.41f, 0.66f, 0.41f, 0.66f},
    {4, 0.554f, 0.864f, 0.554f, 0.864f}, {5, 0.75f, 1.00f, 0.75f, 1.00f},
    {6, 1.054f, 1.124f, 1.06f, 1.13f},
};

}  // namespace

TEST(EnemyBands, EndsOfEveryLevelsBand) {
    for (const Band& b : kBands) {
        const EnemyParameterBand e = EnemyParameterBand::ForLevel(b.level);
        EXPECT_NEAR(e.offsetMin + e.speedShareMin, b.speedMin, 1e-6f) << b.level;
        EXPECT_NEAR(e.offsetMax + e.speedShareMax, b.speedMax, 1e-6f) << b.level;
        EXPECT_NEAR(e.offsetMin + e.shareMin, b.otherMin, 1e-6f) << b.level;
        // A statistic is the offset plus a share, so the ends add up. At level 4 the largest share
        // is 0.17 * 4.2 = 0.714, which with an offset of 0.15 gives the table's 0.864.
        EXPECT_NEAR(e.offsetMax + e.shareMax, b.otherMax, 1e-6f) << b.level;
    }
    // The shared offset alone.
    EXPECT_EQ(EnemyParameterBand::ForLevel(4).offsetMin, 0.05f);
    EXPECT_EQ(EnemyParameterBand::ForLevel(5).offsetMin, 0.10f);
    EXPECT_EQ(EnemyParameterBand::ForLevel(6).offsetMax, 0.14f);
    // Level 4 uses 4.2 in single precision.
    EXPECT_EQ(EnemyParameterBand::ForLevel(4).shareMax, 0.17f * 4.2f);
}

TEST(EnemyBands, DrawsStayInsideTheBandAndReachItsEnds) {
    for (const Band& b : kBands) {
        engine::World w;
        w.log().SetEnabled(false);
        // The starting values lie outside all the bands, so the first draw replaces both the low
        // and the high mark.
        float lo[4] = {9, 9, 9, 9}, hi[4] = {-9, -9, -9, -9};
        for (int i = 0; i < 3000; ++i) {
            Cpu cpu = MakeCpu(w);
            cpu.chara->SetEnemyParameter(b.level);
            const CharaController* c = cpu.chara;
            const float v[4] = {c->maxSpeed, c->acceleration, c->deceleration, c->Hp};
            for (int k = 0; k < 4; ++k) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
            EXPECT_EQ(c->myHp, c->Hp * 100.0f);
            EXPECT_EQ(c->maxHp, c->myHp);
            EXPECT_EQ(c->maxSpeedPlus, 0.0f);
            // Destroyed in each round, so 3000 runners don't pile up in one world.
            w.Destroy(&cpu.chara->gameObject());
        }
        for (int k = 0; k < 4; ++k) {
            const float bMin = k == 0 ? b.speedMin : b.otherMin;
            const float bMax = k == 0 ? b.speedMax : b.otherMax;
            EXPECT_GE(lo[k], bMin - 1e-6f) << "level " << b.level << " stat " << k;
            EXPECT_LE(hi[k], bMax + 1e-6f) << "level " << b.level << " stat " << k;
            // Sum of two uniforms: the ends are rare, but 3000 draws come close.
            const float slack = (bMax - bMin) * 0.08f + 1e-6f;
            // At level 0, for example, the band is 0.10 wide and the slack 0.008, so the lowest of
            // the 3000 draws must come under 0.058 and the highest over 0.142.
            EXPECT_LT(lo[k], bMin + slack) << "level " << b.level << " stat " << k;
            EXPECT_GT(hi[k], bMax - slack) << "level " << b.level << " stat " << k;
        }
    }
}

// The four are compared exactly: at this level the shares add no difference, and what remains is
// the one offset that all four statistics have in common.
TEST(EnemyBands, LevelZeroGivesFourEqualStatistics) {
    engine::World w;
    w.log().SetEnabled(false);
    for (int i = 0; i < 200; ++i) {
        Cpu cpu = MakeCpu(w);
        cpu.chara->SetGameLevel(0);
        const CharaController* c = cpu.chara;
        EXPECT_EQ(c->maxSpeed, c->acceleration);
        EXPECT_EQ(c->maxSpeed, c->deceleration);
        EXPECT_EQ(c->maxSpeed, c->Hp);
        EXPECT_GE(c->maxSpeed, 0.05f);
        EXPECT_LE(c->maxSpeed, 0.15f);
    }
}

TEST(EnemyBands, DrawOrderIsOffsetThenSpeedAccelerationBrakeHp) {
    for (int level = 0; level <= 6; ++level) {
        engine::World w;
        w.log().SetEnabled(false);
        w.random().Seed(77 + static_cast<std::uint64_t>(level));
        // A twin generator with the same seed repeats the draws in the expected order. One draw
        // too many, too few or out of place shifts the numbers after it, so the checks below must
        // stay in this order too.
        engine::Random same(77 + static_cast<std::uint64_t>(level));
        Cpu cpu = MakeCpu(w);
        cpu.chara->SetGameLevel(level);
        const EnemyParameterBand e = EnemyParameterBand::ForLevel(level);
        // The rhythm is drawn first, then the statistics.
        EXPECT_EQ(cpu.ai->tapFrameNum, same.Range(1, 3));
        // Drawn once and reused for all four statistics; drawing it again for each would break the
        // sequence.
        const float b = same.Range(e.offsetMin, e.offsetMax);
        EXPECT_EQ(cpu.chara->maxSpeed, b + same.Range(e.speedShareMin, e.speedShareMax));
        EXPECT_EQ(cpu.chara->acceleration, b + same.Range(e.shareMin, e.shareMax));
        EXPECT_EQ(cpu.chara->deceleration, b + same.Range(e.shareMin, e.shareMax));
        EXPECT_EQ(cpu.chara->Hp, b + same.Range(e.shareMin, e.shareMax));
    }
}

TEST(EnemySetGameLevel, RhythmIsOneOrTwoAndLogged) {
    engine::World w;
    std::vector<std::string> logs;
    w.log().SetSink([&](std::string_view l) { logs.emplace_back(l); });
    int ones = 0, twos = 0;
    for (int i = 0; i < 400; ++i) {
        Cpu cpu = MakeCpu(w);
        // Cleared after the runner is made, so the comparison sees only what SetGameLevel itself
        // writes.
        logs.clear();
        cpu.ai->SetGameLevel(i % 7);
        ASSERT_TRUE(cpu.ai->tapFrameNum == 1 || cpu.ai->tapFrameNum == 2);
        (cpu.ai->tapFrameNum == 1 ? ones : twos)++;
        EXPECT_EQ(logs,
                  std::vector<std::string>{"tapFrameNum : " + std::to_string(cpu.ai->tapFrameNum)});
    }
    // With an even chance 400 runners give about 200 of each rhythm. Asking for more than 150 of
    // both leaves room for chance but catches a clearly lopsided draw.
    EXPECT_GT(ones, 150);
    EXPECT_GT(twos, 150);
}

TEST(EnemySetGameLevel, LevelFourLogsOncePerComputerRunner) {
    engine::World w;
    std::vector<std::string> logs;
    w.log().SetSink([&](std::string_view l) { logs.emplace_back(l); });
    for (int i = 0; i < 3; ++i) MakeCpu(w).chara->SetGameLevel(4);
    // The log counts levels from one, so index 4 is written as level 5. Index 3 must not write the
    // line.
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "Lv 5 Enemy"), 3);
    logs.clear();
    MakeCpu(w).chara->SetGameLevel(3);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "Lv 5 Enemy"), 0);
}

TEST(EnemySetGameLevel, HumanRunnerKeepsItsStatisticsAndDrawsNothing) {
    engine::World w;
    w.log().SetEnabled(false);
    w.random().Seed(5);
    engine::Random same(5);
    CharaController* human = nullptr;
    {
        engine::World::BuildScope scope(w);
        human = w.CreateObject("Chara")->AddComponent<CharaController>();
    }
    human->SetPlayerParameter(40, 50, 60, 70);
    human->isPlayer = true;
    human->SetGameLevel(6);
    EXPECT_FLOAT_EQ(human->maxSpeed, 0.4f);
    EXPECT_FLOAT_EQ(human->Hp, 0.7f);
    // If both generators give the same next value, SetGameLevel took nothing from the world's for
    // a human runner. A draw here would shift the random numbers of whatever follows.
    EXPECT_EQ(w.random().Value(), same.Value());
}

TEST(EnemySetGameLevel, StartHookMarksTheRunnerAsComputer) {
    engine::World w;
    Cpu cpu = MakeCpu(w);
    // Set to the wrong value on purpose, so the check can pass only if the start hook changes it.
    cpu.chara->isPlayer = true;
    w.RunFrame(0);
    EXPECT_FALSE(cpu.chara->isPlayer);
}

TEST(EnemyTapping, NothingBeforeTheStart) {
    engine::World w;
    Cpu cpu = MakeCpu(w);
    // The fastest rhythm, due on each step of a race, so the silence can come only from the race
    // not having started.
    cpu.ai->tapFrameNum = 1;
    for (int i = 0; i < 50; ++i) w.RunFrame(kDf);
    EXPECT_EQ(cpu.ai->frameCount, 0);
    EXPECT_TRUE(cpu.chara->tapsAtStep.empty());
}

TEST(EnemyTapping, StepTwoRhythmTapsOnEvenStepsOnly) {
    int skippedEarly = 0, dueEarly = 0;
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        engine::World w;
        w.random().Seed(seed);
        Cpu cpu = RaceCpu(w, 2, 200);
        ASSERT_EQ(cpu.ai->frameCount, 200);
        for (int step = 1; step <= 200; ++step) {
            // Uses count before the lookup, as indexing a missing step would insert it into the
            // map.
            const int taps = cpu.chara->tapsAtStep.count(step) ? cpu.chara->tapsAtStep[step] : 0;
            if (step % 2 == 1) {
                EXPECT_EQ(taps, 0) << "step " << step;
            } else if (step < 30) {
                // The even steps from 2 to 28 make 14 due taps a seed, or 1400 over 100 seeds. The
                // tolerance accepts from 350 to 490 skipped ones.
                ++dueEarly;
                EXPECT_LE(taps, 1);
                skippedEarly += taps == 0;
            } else {
                EXPECT_EQ(taps, 1) << "step " << step;
            }
        }
    }
    // About 30 % of the due taps of the first 29 steps are skipped.
    EXPECT_NEAR(static_cast<double>(skippedEarly) / dueEarly, 0.3, 0.05);
}

TEST(EnemyTapping, FirstPossibleDoubleTapIsAtStep201) {
    int doubles = 0, late = 0;
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        engine::World w;
        w.random().Seed(seed);
        Cpu cpu = RaceCpu(w, 1, 400);
        for (auto [step, taps] : cpu.chara->tapsAtStep) {
            ASSERT_LE(taps, 2);
            // An early step that was skipped has no entry and is not visited here, so this says
            // only that no step up to 200 taps twice.
            if (step <= 200) {
                EXPECT_EQ(taps, 1) << "step " << step;
            }
            if (step > 200) {
                ++late;
                doubles += taps == 2;
            }
        }
        // Every step from 30 to 200 taps once.
        for (int step = 30; step <= 200; ++step) EXPECT_EQ(cpu.chara->tapsAtStep[step], 1);
    }
    // 50 seeds with steps 201 to 400 make 10000 entries, which also proves that none of these late
    // steps went without a tap.
    EXPECT_EQ(late, 50 * 200);
    EXPECT_NEAR(static_cast<double>(doubles) / late, 0.5, 0.03);
}

TEST(EnemyTapping, DoubleTapCanComeAtStep201) {
    bool seen = false;
    // Stops at the first seed that shows a double tap. At a chance of about one half, 40 misses in
    // a row are practically impossible.
    for (std::uint64_t seed = 1; seed <= 40 && !seen; ++seed) {
        engine::World w;
        w.random().Seed(seed);
        Cpu cpu = RaceCpu(w, 1, 201);
        seen = cpu.chara->tapsAtStep[201] == 2;
        EXPECT_EQ(cpu.chara->tapsAtStep[200], 1);
    }
    EXPECT_TRUE(seen);
}

TEST(EnemyTapping, WithoutSetGameLevelTheRunnerTapsEveryFifthStepWithNoStatistics) {
    engine::World w;
    Cpu cpu = MakeCpu(w);
    w.RunFrame(0);
    cpu.chara->RaceStart();
    for (int i = 0; i < 100; ++i) w.RunFrame(kDf);
    // Five is the value the tapper keeps when no level has been set.
    EXPECT_EQ(cpu.ai->tapFrameNum, 5);
    EXPECT_EQ(cpu.chara->maxSpeed, 0.0f);
    EXPECT_EQ(cpu.chara->Hp, 0.0f);
    // Walks only steps that had a tap, so early skips pass unseen; from step 30 on a due step must
    // tap exactly once.
    for (auto [step, taps] : cpu.chara->tapsAtStep) {
        EXPECT_EQ(step % 5, 0);
        if (step >= 30) {
            EXPECT_EQ(taps, 1);
        }
    }
    EXPECT_TRUE(cpu.chara->isTired);  // no stamina at all
}

TEST(EnemyTapping, RunsAtItsCapUntilItTires) {
    engine::World w;
    w.random().Seed(3);
    Cpu cpu = MakeCpu(w);
    cpu.chara->SetGameLevel(6);
    w.RunFrame(0);
    cpu.chara->RaceStart();
    // Goes past step 200, so the stretch with possible double taps is part of the run.
    for (int i = 0; i < 250; ++i) w.RunFrame(kDf);
    const CharaController* c = cpu.chara;
    // The cap grows with the top speed: level 6 draws from 1.054 to 1.124, which gives 11.324 to
    // 11.744. The speed may end a little above it, by no more than 0.32.
    const float cap = c->maxSpeed * 6 + 5;
    EXPECT_FALSE(c->isTired);
    EXPECT_GT(c->mySpeed, cap - 0.3f);
    EXPECT_LE(c->mySpeed, cap + 2 * 0.16f);
}
