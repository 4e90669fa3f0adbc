// The animator the runners write to: parameters by name, triggers that wait for a reader or a
// transition, direct state switches, and the cycle phase that playback speed drives.
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/World.h"

namespace {

// Drives one Animator in a bare World, without the game or a model asset, to pin down what the
// runner code may rely on. Parameter writes and Play take effect at once, whereas trigger
// transitions and the cycle phase move on when RunFrame updates the world. Each test builds its
// own World, so no state passes from one to another.
engine::Animator* MakeAnimator(engine::World& w) {
    return w.CreateObject("Model")->AddComponent<engine::Animator>();
}

}  // namespace

TEST(Animator, ParametersByName) {
    engine::World w;
    engine::Animator* a = MakeAnimator(w);
    EXPECT_EQ(a->GetFloat("Speed"), 0.0f);  // unknown names read as zero
    EXPECT_FALSE(a->HasParameter("Speed"));
    a->SetFloat("Speed", 7.5f);
    a->SetFloat("Hp", 40);
    a->SetInteger("Lane", 2);
    a->SetBool("Run", true);
    EXPECT_EQ(a->GetFloat("Speed"), 7.5f);
    EXPECT_EQ(a->GetFloat("Hp"), 40.0f);
    EXPECT_EQ(a->GetInteger("Lane"), 2);
    EXPECT_TRUE(a->GetBool("Run"));
    a->SetFloat("Speed", 3);
    EXPECT_EQ(a->GetFloat("Speed"), 3.0f);
    EXPECT_TRUE(a->HasParameter("Speed"));
}

TEST(Animator, TriggersStaySetUntilConsumedOrReset) {
    engine::World w;
    engine::Animator* a = MakeAnimator(w);
    a->SetTrigger("victoryTrigger");
    w.RunFrame(0.1);
    EXPECT_TRUE(a->GetTrigger("victoryTrigger"));  // no transition: waits for a reader
    EXPECT_TRUE(a->ConsumeTrigger("victoryTrigger"));
    // The first consume cleared the trigger, so one SetTrigger serves one reader.
    EXPECT_FALSE(a->ConsumeTrigger("victoryTrigger"));
    a->SetTrigger("sadTrigger");
    a->ResetTrigger("sadTrigger");
    EXPECT_FALSE(a->GetTrigger("sadTrigger"));
}

TEST(Animator, TriggerTransitionSwitchesStateOnTheNextUpdate) {
    engine::World w;
    engine::Animator* a = MakeAnimator(w);
    a->AddTriggerTransition("victoryTrigger", "victory");
    a->AddTriggerTransition("defeatTrigger", "defeat");
    a->Play("run");
    w.RunFrame(0.1);
    EXPECT_EQ(a->currentState(), "run");
    a->SetTrigger("defeatTrigger");
    // Setting the trigger merely records it; the state changes in the next frame's update, which
    // also uses the trigger up.
    EXPECT_EQ(a->currentState(), "run");
    w.RunFrame(0.1);
    EXPECT_EQ(a->currentState(), "defeat");
    EXPECT_FALSE(a->GetTrigger("defeatTrigger"));
}

TEST(Animator, PlaySwitchesAtOnceAndRestartsTheCycle) {
    engine::World w;
    engine::Animator* a = MakeAnimator(w);
    // Moves the phase away from zero first, so that the reset by Play can be seen.
    a->Advance(0.3f);
    EXPECT_NEAR(a->phase(), 0.3f, 1e-6f);
    a->Play("idle");
    EXPECT_TRUE(a->IsInState("idle"));
    EXPECT_EQ(a->phase(), 0.0f);
    EXPECT_EQ(a->stateTime(), 0.0f);
}

TEST(Animator, PhaseAdvancesByFrameTimeTimesSpeedAndWraps) {
    struct Row {
        float speed;
        int frames;
        float phase;
    };
    // Frames of 0.125 s, cycle of 1 s.
    for (Row r : {Row{1, 4, 0.5f}, Row{2, 4, 0.0f}, Row{1.5f, 3, 0.5625f}, Row{0, 10, 0.0f}}) {
        engine::World w;
        engine::Animator* a = MakeAnimator(w);
        a->speed = r.speed;
        // A frame of zero length gets the start-up work done without moving the phase.
        w.RunFrame(0);
        for (int i = 0; i < r.frames; ++i) w.RunFrame(0.125);
        // Speed 1.5 over three frames gives 3 × 0.125 × 1.5 = 0.5625. Speed 2 over four frames
        // gives exactly 1, which wraps to 0.
        EXPECT_NEAR(a->phase(), r.phase, 1e-5f) << r.speed;
        EXPECT_GE(a->phase(), 0.0f);
        EXPECT_LT(a->phase(), 1.0f);
    }
}

TEST(Animator, PausedGameHoldsThePose) {
    engine::World w;
    engine::Animator* a = MakeAnimator(w);
    w.RunFrame(0);
    w.RunFrame(0.25);
    const float p = a->phase();
    w.SetTimeScale(0);
    // Unpaused, these frames would add 2.5 cycles and turn 0.25 into 0.75, so the wrap cannot hide
    // a movement.
    for (int i = 0; i < 10; ++i) w.RunFrame(0.25);
    EXPECT_EQ(a->phase(), p);
}
