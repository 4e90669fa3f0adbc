// The runner model on a hand-stepped clock: stamina drain, speed cap and slow-down, taps, the
// start speeds, the tired rule, the combo headroom, the finish and the result pose.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Animator.h"
#include "engine/World.h"
#include "game/profile/DataManager.h"
#include "game/race/CharaController.h"
#include "game/race/PlayerInputScript.h"
#include "support/TestApp.h"

namespace {

// Steps a runner through a bare World one fixed step at a time and compares its speed, stamina and
// position with values worked out by hand. The usual order is MakeRunner, then Settle so that the
// start hook fills the stamina, then RaceStart, then Step; tests often write mySpeed directly to
// reach a case quickly. Fifty steps make one second. Within a step, stamina drains at the old
// speed, the cap is applied before the slow-down, and the position moves at the resulting speed.
// The last test takes the statistics from a booted app's profile instead.
constexpr float kDf = engine::Time::kFixedDeltaTime;

// The go, animator and input pointers refer to the runner made last. Tests that loop over rows or
// make two runners leave the earlier ones in the same world, where they go on being stepped.
class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override { world.log().SetEnabled(false); }

    // p holds max speed, acceleration, brake and stamina, in that order, on the profile's scale up
    // to 100. input is set only when withInput is true; otherwise it keeps its former value.
    CharaController* MakeRunner(std::array<int, 4> p = {50, 50, 50, 50}, bool withInput = false) {
        engine::World::BuildScope scope(world);
        go = world.CreateObject("Chara");
        auto* c = go->AddComponent<CharaController>();
        animator = go->AddComponent<engine::Animator>();
        c->myAnimator = animator;
        c->SetPlayerParameter(p[0], p[1], p[2], p[3]);
        if (withInput) input = go->AddComponent<PlayerInputScript>();
        return c;
    }
    // One frame that runs exactly one fixed step.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.RunFrame(kDf);
    }
    // Runs the start hooks without a fixed step.
    void Settle() { world.RunFrame(0); }

    engine::World world;
    engine::GameObject* go = nullptr;
    engine::Animator* animator = nullptr;
    PlayerInputScript* input = nullptr;
};

// Expected speed gain of one good tap, taking the statistic as a fraction. For 0.5 it is (0.1 +
// 2.5) × 3 = 7.8 times the step length, or 0.156.
float Gain(float acceleration) {
    return kDf * (acceleration / 5.0f + 2.5f) * 3.0f;
}

}  // namespace

TEST_F(RunnerTest, PlayerParameterIsTheProfileValueOverAHundred) {
    CharaController* c = MakeRunner({60, 40, 30, 80});
    EXPECT_FLOAT_EQ(c->maxSpeed, 0.6f);
    // The combo headroom is a fifth of the max speed statistic: 0.6 / 5 = 0.12.
    EXPECT_FLOAT_EQ(c->maxSpeedPlus, 0.12f);
    EXPECT_FLOAT_EQ(c->acceleration, 0.4f);
    EXPECT_FLOAT_EQ(c->deceleration, 0.3f);
    EXPECT_FLOAT_EQ(c->Hp, 0.8f);
    // Stamina is filled by the start hook, not by the statistics.
    EXPECT_EQ(c->myHp, 0.0f);
    Settle();
    EXPECT_FLOAT_EQ(c->myHp, 80.0f);
    EXPECT_FLOAT_EQ(c->maxHp, 80.0f);
    EXPECT_EQ(c->myTransform, &go->transform());
}

TEST_F(RunnerTest, StartHookFindsTheTapInputOnlyWhereThereIsOne) {
    CharaController* human = MakeRunner({50, 50, 50, 50}, true);
    // Kept aside because the next MakeRunner call overwrites go.
    engine::GameObject* humanGo = go;
    CharaController* cpu = MakeRunner();
    Settle();
    EXPECT_EQ(human->pis, humanGo->GetComponent<PlayerInputScript>());
    EXPECT_EQ(cpu->pis, nullptr);
}

TEST_F(RunnerTest, InitialValues) {
    CharaController* c = MakeRunner();
    EXPECT_EQ(c->minSpeed, 5);
    EXPECT_EQ(c->startTime, -1.0f);
    EXPECT_EQ(c->startValue, 0.0f);
    EXPECT_FALSE(c->isStarted);
    EXPECT_FALSE(c->isGoal);
    EXPECT_FALSE(c->isPlayer);
    EXPECT_EQ(c->resultNum, 0);
}

TEST_F(RunnerTest, StaminaDrainPerSecondAtSpeed) {
    struct Row {
        float speed, drainPerSecond;
    };
    // 0.1167 × v × (v − 4.4) per second with the floor speed 5.
    for (Row r : {Row{5, 0.35f}, Row{8, 3.36f}, Row{10, 6.5333f}, Row{11, 8.47f}}) {
        CharaController* c = MakeRunner({50, 50, 50, 100});
        // The full stamina statistic gives 100 points, so even the fastest row, at 8.47 per
        // second, stays far from the tired rule.
        Settle();
        float hp = c->myHp;
        for (int i = 0; i < 50; ++i) {
            // Set again before each call, so the speed is constant for the whole second being
            // measured.
            c->mySpeed = r.speed;
            c->CalculateHp(kDf);
        }
        EXPECT_NEAR(hp - c->myHp, r.drainPerSecond, 0.001f) << "speed " << r.speed;
    }
}

TEST_F(RunnerTest, OneStepDrainsStaminaAtTheSpeedItStartedWith) {
    CharaController* c = MakeRunner({50, 50, 50, 100});
    Settle();
    c->RaceStart();
    c->mySpeed = 10;
    Step();
    // The step also slows the runner to 9.97. Draining at that speed would take about 0.1296
    // instead of 0.1307, a difference larger than the tolerance, so the order of the two is really
    // tested.
    EXPECT_NEAR(c->myHp, 100.0f - 6.5333f * kDf, 1e-4f);
}

TEST_F(RunnerTest, StartSpeedIsStartValuePlusOnePointThreeFloors) {
    struct Row {
        float startValue, speed;
    };
    // 1.3 times the floor speed of 5 is 6.5, and a start value of -1 brings it down to 5.5.
    for (Row r : {Row{0, 6.5f}, Row{-1, 5.5f}}) {
        CharaController* c = MakeRunner();
        // Lets the clock run before the start, so startTime is compared with a time other than
        // zero.
        Step(3);
        c->startValue = r.startValue;
        c->RaceStart();
        EXPECT_FLOAT_EQ(c->mySpeed, r.speed);
        EXPECT_TRUE(c->isStarted);
        EXPECT_TRUE(c->GetStartFlag());
        EXPECT_TRUE(c->CheckRaceStart());
        EXPECT_FLOAT_EQ(c->startTime, static_cast<float>(world.time().time));
        EXPECT_FLOAT_EQ(c->raceStartTime(), c->startTime);
    }
}

TEST_F(RunnerTest, TapGainAndMissPenaltyPerStatistic) {
    struct Row {
        int accele;
        float gainInSteps;  // gain ÷ Δf
    };
    // For 20 the gain is (0.04 + 2.5) × 3 = 7.62 step lengths. The penalty for a miss is 10 step
    // lengths whatever the statistic.
    for (Row r : {Row{20, 7.62f}, Row{50, 7.80f}, Row{100, 8.10f}}) {
        CharaController* c = MakeRunner({50, r.accele, 50, 50});
        Settle();
        c->RaceStart();
        float v = c->mySpeed;
        c->ButtonTapSuccese();
        EXPECT_NEAR((c->mySpeed - v) / kDf, r.gainInSteps, 1e-3f) << "accele " << r.accele;
        v = c->mySpeed;
        c->ButtonTapMiss();
        EXPECT_NEAR(v - c->mySpeed, 10.0f * kDf, 1e-5f);
    }
}

TEST_F(RunnerTest, TapsBeforeTheStartAndAfterTheFinishAreIgnored) {
    CharaController* c = MakeRunner();
    Settle();
    c->ButtonTapSuccese();
    c->ButtonTapMiss();
    EXPECT_EQ(c->mySpeed, 0.0f);
    c->RaceStart();
    c->Goal(2);
    float v = c->mySpeed;
    c->ButtonTapSuccese();
    c->ButtonTapMiss();
    EXPECT_EQ(c->mySpeed, v);
}

TEST_F(RunnerTest, TwoTapsInOneFrameAddTwiceAndTheCapWaitsForTheStep) {
    CharaController* c = MakeRunner({20, 50, 50, 100});  // cap 6.2
    Settle();
    c->RaceStart();  // 6.5, above the cap already
    c->ButtonTapSuccese();
    c->ButtonTapSuccese();
    EXPECT_NEAR(c->mySpeed, 6.5f + 2 * Gain(0.5f), 1e-5f);
    // Each tap adds 0.156 and the speed is now 6.812. The slider value is not clamped, so it
    // passes 1 until the next step brings the speed down.
    EXPECT_GT(c->GetSpeedSliderValue(), 1.0f);
    Step();
    // Cap first, then slow-down: 6.2 - 0.03 = 6.17. In the other order the result would be 6.2
    // exactly.
    EXPECT_NEAR(c->mySpeed, 6.2f - 1.5f * kDf, 1e-5f);
}

TEST_F(RunnerTest, SpeedCapPerMaxSpeedWithAndWithoutFullCombo) {
    struct Row {
        int maxSpeed;
        float cap, comboCap;
    };
    // The cap is 5 + 6 × max speed as a fraction, and a full combo adds 6 × the headroom. For 20
    // that is 5 + 1.2 = 6.2, then 0.24 more for 6.44.
    for (Row r : {Row{20, 6.2f, 6.44f}, Row{50, 8.0f, 8.6f}, Row{100, 11.0f, 12.2f}}) {
        CharaController* c = MakeRunner({r.maxSpeed, 50, 100, 100}, true);
        Settle();
        c->RaceStart();
        // Brake 100 leaves a natural slow-down of 1 per second.
        c->mySpeed = 30;
        Step();
        EXPECT_NEAR(c->mySpeed, r.cap - kDf, 1e-4f) << r.maxSpeed;
        // 112 is the first combo that earns the whole headroom, as the rate test below shows.
        input->combo = 112;
        c->mySpeed = 30;
        Step();
        EXPECT_NEAR(c->mySpeed, r.comboCap - kDf, 1e-4f) << r.maxSpeed;
    }
}

TEST_F(RunnerTest, ComboRateAtElevenTwelveAndAHundredAndTwelve) {
    struct Row {
        int combo;
        float rate;
    };
    CharaController* c = MakeRunner({50, 50, 50, 100}, true);
    Settle();
    c->RaceStart();
    // Each combo point is worth 0.009: 11 gives 0.099 and 111 gives 0.999. 112 would give 1.008
    // and is held at 1.
    for (Row r : {Row{0, 0}, Row{11, 0.099f}, Row{12, 0.108f}, Row{111, 0.999f}, Row{112, 1.0f},
                  Row{500, 1.0f}}) {
        input->combo = r.combo;
        // The rate is worked out during the step, so a new combo needs one before it shows.
        Step();
        EXPECT_NEAR(c->fComboBonusAlphaRate, r.rate, 1e-6f) << "combo " << r.combo;
    }
    input->combo = 112;
    Step();
    EXPECT_EQ(c->fComboBonusAlphaRate, 1.0f);
}

TEST_F(RunnerTest, ComputerRunnerNeverGetsTheComboHeadroom) {
    CharaController* c = MakeRunner({50, 50, 100, 100});
    c->maxSpeedPlus = 0;  // as a computer runner's statistics leave it
    Settle();
    c->RaceStart();
    c->mySpeed = 30;
    Step();
    EXPECT_EQ(c->fComboBonusAlphaRate, 0.0f);
    // The plain cap of 8 applies. With no tap input on the object, the combo rate stays at 0 as
    // well.
    EXPECT_NEAR(c->mySpeed, 8.0f - kDf, 1e-4f);
}

TEST_F(RunnerTest, NaturalSlowDownPerBrakeAndTheFloorLift) {
    struct Row {
        int brake;
        float perSecond;
    };
    // The slow-down per second is 2 minus the brake statistic as a fraction, so 20 gives 1.8.
    for (Row r : {Row{20, 1.8f}, Row{50, 1.5f}, Row{100, 1.0f}}) {
        // Max speed 100 puts the cap at 11, out of the way of the starting 9, and even the weakest
        // brake ends at 7.2, above the floor.
        CharaController* c = MakeRunner({100, 50, r.brake, 100});
        Settle();
        c->RaceStart();
        c->mySpeed = 9;
        Step(50);
        EXPECT_NEAR(9.0f - c->mySpeed, r.perSecond, 1e-3f) << "brake " << r.brake;
    }
    // Below the floor the next step lifts the speed back to it.
    CharaController* c = MakeRunner();
    Settle();
    c->RaceStart();
    c->mySpeed = 4.8f;
    EXPECT_LT(c->GetSpeedSliderValue(), 0.0f);
    Step();
    // Exactly 5, so the step that lifts the speed does not also take the slow-down off it.
    EXPECT_EQ(c->mySpeed, 5.0f);
    // At the floor exactly it stays there.
    Step();
    EXPECT_EQ(c->mySpeed, 5.0f);
}

TEST_F(RunnerTest, StepMovesAlongXAtTheNewSpeed) {
    CharaController* c = MakeRunner();
    go->transform().localPosition = {3, 1, 4.5f};
    Settle();
    Step(5);
    EXPECT_EQ(go->transform().localPosition.x, 3.0f);  // nothing before the start
    c->RaceStart();
    c->mySpeed = 7;
    Step();
    // The move uses the speed after the slow-down: 6.97 × 0.02 = 0.1394, where the old speed would
    // give 0.14.
    const float v = 7.0f - 1.5f * kDf;
    EXPECT_FLOAT_EQ(c->mySpeed, v);
    EXPECT_FLOAT_EQ(go->transform().localPosition.x, 3.0f + v * kDf);
    EXPECT_EQ(go->transform().localPosition.y, 1.0f);
    EXPECT_EQ(go->transform().localPosition.z, 4.5f);
}

TEST_F(RunnerTest, AnimatorFollowsSpeedAndStamina) {
    CharaController* c = MakeRunner();
    Settle();
    c->RaceStart();
    Step();
    EXPECT_EQ(animator->GetFloat("Speed"), c->mySpeed);
    EXPECT_EQ(animator->GetFloat("Hp"), c->myHp);
    // After one step the speed is 6.47, which makes the playback speed 0.847. The animator
    // therefore sees the speed at the end of the step.
    EXPECT_FLOAT_EQ(animator->speed, c->mySpeed / 10.0f + 0.2f);
}

TEST_F(RunnerTest, StaminaTwentyHoldingSpeedEightTiresAfterAboutSixSeconds) {
    CharaController* c = MakeRunner({50, 50, 50, 20});
    Settle();
    c->RaceStart();
    int steps = 0;
    // The limit of 1000 steps, twenty seconds, ends the loop if the runner never tires, and the
    // time check below then fails.
    while (!c->isTired && steps < 1000) {
        c->mySpeed = 8;  // held up by taps
        Step();
        ++steps;
    }
    const float seconds = static_cast<float>(steps) * kDf;
    // 20 points at 3.36 per second last about 5.95 s.
    EXPECT_NEAR(seconds, 20.0f / 3.36f, 0.03f);
    EXPECT_EQ(c->myHp, 0.0f);
    EXPECT_EQ(c->GetHpSliderValue(), 0.0f);
    // The step that tires the runner already adds the first share, so the extra slow-down grows by
    // 2 per second from that very step.
    EXPECT_FLOAT_EQ(c->tiredValue, 2 * kDf);

    // The extra slow-down reaches its full 2 after one second (single-precision sums land on it
    // one step later); the slow-down is then 4 − 0.5 per second.
    Step(49);
    EXPECT_NEAR(c->tiredValue, 2.0f, 1e-5f);
    Step();
    EXPECT_EQ(c->tiredValue, 2.0f);
    float v = c->mySpeed;
    Step();
    // Brake 50 costs 1.5 per second and tiredness adds its full 2.
    EXPECT_NEAR(v - c->mySpeed, 3.5f * kDf, 1e-5f);
    Step(200);
    // The tolerance is one step's slow-down, because a step may end just below the floor before
    // the next one lifts the speed again.
    EXPECT_NEAR(c->mySpeed, 5.0f, 3.5f * kDf);
    EXPECT_TRUE(c->isTired);  // never cleared
    EXPECT_EQ(c->myHp, 0.0f);
}

TEST_F(RunnerTest, StaminaOfExactlyZeroIsNotYetTired) {
    CharaController* c = MakeRunner();
    Settle();
    c->myHp = 0;
    c->mySpeed = 4.4f;  // no drain at 0.88 × floor
    c->CalculateHp(kDf);
    // Stamina has to fall below zero to tire the runner. At 4.4 nothing drains, so it stays at 0;
    // at 5 the next call takes 0.007, which sets the flag and puts the stamina back to 0.
    EXPECT_FALSE(c->isTired);
    c->mySpeed = 5;
    c->CalculateHp(kDf);
    EXPECT_TRUE(c->isTired);
    EXPECT_EQ(c->myHp, 0.0f);
}

TEST_F(RunnerTest, RaceClockIsThatOfTheLastRunningStep) {
    CharaController* c = MakeRunner();
    // Time passes before the start, so race time and world time differ and cannot be mixed up.
    Step(10);
    c->RaceStart();
    Step(100);
    EXPECT_NEAR(c->GetRaceTime(), 100 * kDf, 1e-4f);
    EXPECT_NEAR(c->CalcuRaceTime(), 100 * kDf, 1e-4f);
    c->Goal(3);
    EXPECT_EQ(c->resultNum, 3);
    EXPECT_TRUE(c->GetGoalFlag());
    Step(20);
    EXPECT_NEAR(c->GetRaceTime(), 100 * kDf, 1e-4f);
    // CalcuRaceTime goes on counting after the finish, to 2.4 s here, while GetRaceTime holds the
    // finishing 2 s. A result has to use the latter.
    EXPECT_NEAR(c->CalcuRaceTime(), 120 * kDf, 1e-4f);
}

TEST_F(RunnerTest, AfterTheFinishTheRunnerCoastsAtItsFinishingSpeed) {
    CharaController* c = MakeRunner({50, 50, 50, 20});
    Settle();
    c->RaceStart();
    c->mySpeed = 9;
    Step();
    c->Goal(1);
    // Taken after the step, when the 9 has already been cut to the cap of 8 and slowed to 7.97.
    const float v = c->mySpeed, hp = c->myHp;
    const float x = go->transform().localPosition.x;
    Step(100);
    EXPECT_EQ(c->mySpeed, v);
    EXPECT_EQ(c->myHp, hp);
    // Movement goes on after the finish without drain or slow-down, until Stop sets the speed to
    // zero.
    EXPECT_NEAR(go->transform().localPosition.x, x + 100 * v * kDf, 1e-3f);
    EXPECT_EQ(animator->GetFloat("Speed"), v);

    c->Stop();
    EXPECT_TRUE(c->stopflag);
    EXPECT_EQ(c->mySpeed, 0.0f);
    const float stoppedX = go->transform().localPosition.x;
    Step(10);
    EXPECT_EQ(go->transform().localPosition.x, stoppedX);
}

TEST_F(RunnerTest, PlayerGoalTellsTheCameraAndComputerGoalDoesNot) {
    int calls = 0;
    CharaController* human = MakeRunner();
    human->isPlayer = true;
    human->onPlayerGoal = [&] { ++calls; };
    CharaController* cpu = MakeRunner();
    // Adds 100 so that a wrong call from the computer runner would show up as 101, not as a second
    // plausible count.
    cpu->onPlayerGoal = [&] { calls += 100; };
    human->Goal(2);
    cpu->Goal(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(RunnerTest, ResultPoseByPlace) {
    struct Row {
        int place;
        const char* trigger;  // nullptr: none
        const char* state;
    };
    for (Row r :
         {Row{1, "victoryTrigger", ""}, Row{2, "defeatTrigger", ""}, Row{3, "sadTrigger", ""},
          Row{4, nullptr, "idle"}, Row{0, nullptr, ""}, Row{5, nullptr, ""}}) {
        CharaController* c = MakeRunner();
        // Written by hand because no frame runs in this test; the value shows whether the pose
        // code touches the parameter.
        animator->SetFloat("Speed", 7);
        c->mySpeed = 7;
        c->resultNum = r.place;
        c->CharaResultAnim();
        // The runner halts for places outside 1 to 4 too, although those set no trigger and switch
        // no state.
        EXPECT_EQ(c->mySpeed, 0.0f);
        for (const char* t : {"victoryTrigger", "defeatTrigger", "sadTrigger"})
            EXPECT_EQ(animator->GetTrigger(t), r.trigger && std::string(t) == r.trigger)
                << "place " << r.place << " " << t;
        // The first three places just set a trigger, which leaves the state alone here; fourth
        // place switches to idle directly.
        EXPECT_EQ(animator->currentState(), r.state) << "place " << r.place;
        // Only fourth place also clears the animator's Speed; the other places leave the 7 there.
        EXPECT_EQ(animator->GetFloat("Speed"), r.place == 4 ? 0.0f : 7.0f);
    }
}

TEST_F(RunnerTest, SliderReadOuts) {
    CharaController* c = MakeRunner({50, 50, 50, 50});
    Settle();
    c->mySpeed = 8.6f;
    // The slider runs from the floor 5 to the full combo cap of 8.6, a range of 3.6, not to the
    // plain cap of 8.
    EXPECT_NEAR(c->GetSpeedSliderValue(), 3.6f / 3.6f, 1e-5f);
    c->mySpeed = 5;
    EXPECT_EQ(c->GetSpeedSliderValue(), 0.0f);
    EXPECT_EQ(c->GetHpSliderValue(), 1.0f);
    // Sets the current and the maximum stamina together, so the bar starts full and 10 of 40 reads
    // as 0.25.
    c->SetHP(40);
    EXPECT_EQ(c->myHp, 40.0f);
    EXPECT_EQ(c->maxHp, 40.0f);
    c->myHp = 10;
    EXPECT_EQ(c->GetHpSliderValue(), 0.25f);
    EXPECT_EQ(c->GetMyHP(), 10.0f);
    EXPECT_EQ(c->GetMySpeed(), 5.0f);
}

TEST_F(RunnerTest, PausedGameStopsTheRunner) {
    CharaController* c = MakeRunner();
    Settle();
    c->RaceStart();
    Step(10);
    const float x = go->transform().localPosition.x, t = c->raceTime;
    world.SetTimeScale(0);
    // With the time scale at zero these frames run no fixed step, so neither the position nor the
    // race clock moves.
    for (int i = 0; i < 30; ++i) world.RunFrame(kDf);
    EXPECT_EQ(go->transform().localPosition.x, x);
    EXPECT_EQ(c->raceTime, t);
}

TEST(RunnerProfile, SetPlayerParameterReadsTheSelectedCharacterFromTheProfile) {
    testing_support::TestApp app;
    app.Boot();
    DataManager* d = DataManager::Instance;
    ASSERT_NE(d, nullptr);
    struct Row {
        int chara;
        float maxSpeed, plus, acceleration, deceleration, hp;
    };
    // A new profile's statistics: character 4 is 52,50,40,30 and character 0 is 30,20,20,23.
    for (Row r :
         {Row{4, 0.52f, 0.104f, 0.5f, 0.4f, 0.3f}, Row{0, 0.3f, 0.06f, 0.2f, 0.2f, 0.23f}}) {
        // Set directly on the loaded profile; the call without arguments below takes the
        // character's four statistics from there.
        d->charaSelectNum = r.chara;
        CharaController* c = nullptr;
        {
            engine::World::BuildScope scope(app.world);
            c = app.world.CreateObject("Chara")->AddComponent<CharaController>();
        }
        c->SetPlayerParameter();
        EXPECT_FLOAT_EQ(c->maxSpeed, r.maxSpeed);
        EXPECT_FLOAT_EQ(c->maxSpeedPlus, r.plus);
        EXPECT_FLOAT_EQ(c->acceleration, r.acceleration);
        EXPECT_FLOAT_EQ(c->deceleration, r.deceleration);
        EXPECT_FLOAT_EQ(c->Hp, r.hp);
        // Still zero because no frame has run since the runner was made, and filling the stamina
        // is left to the start hook.
        EXPECT_EQ(c->myHp, 0.0f);
    }
}
