/*
 * Moves the runner on the training screen and plays its animations. Training1 and Training2 each
 * set up the shared CourseWalker with a path and a speed; FixedUpdate watches for the end of the
 * run and asks AppManager for a fade that picks the next one at random. trainingType steers this:
 * at 0 no restart is asked for. The celebration runs apart from it as a routine.
 */
#include "game/training/TrainingAI.h"

#include "engine/Animator.h"
#include "engine/World.h"
#include "game/app/AppManager.h"
#include "game/race/CourseWalker.h"
#include "game/training/TrainingController.h"

void TrainingAI::Awake() {
    // The title asks its showcase runner to celebrate by this message.
    OnMessage("PlayLevelUpAnim", [this] { PlayLevelUpAnim(); });
}

// A failed search is not remembered, so the next call tries again.
TrainingController* TrainingAI::myController() {
    if (!controller_)
        if (engine::GameObject* go = world().FindWithTag("GameController"))
            controller_ = go->GetComponent<TrainingController>();
    return controller_;
}

CourseWalker* TrainingAI::myWalker() {
    if (!walker_) {
        walker_ = gameObject().AddComponent<CourseWalker>();
        // Stays off until a training gives it a path.
        walker_->SetEnabled(false);
    }
    return walker_;
}

engine::Animator* TrainingAI::myAnimator() {
    if (!animator_) {
        animator_ = gameObject().GetComponentInChildren<engine::Animator>(true);
        // Added once, with the first successful lookup; LevelUpAnim relies on it to get back to
        // idle.
        if (animator_) animator_->AddTriggerTransition("idleTrigger", "idle");
    }
    return animator_;
}

void TrainingAI::TrainingRandom() {
    const int r = world().random().Range(1, 3);
    Log("TrainingRandom : " + std::to_string(r));
    if (r == 2)
        Training2();
    else
        Training1();
}

void TrainingAI::Training1() {
    trainingType = 1;
    CourseWalker* w = myWalker();
    w->SetEnabled(true);
    // The path is set first, as the lines below start the walker on it and place the runner at its
    // first point.
    if (TrainingController* c = myController()) w->SetPathPointList(c->runningPoint1);
    w->Init(0);
    w->speed = 7;
    w->rotationLerpSpeed = 0.1f;
    if (w->IsPathPointSet() && w->pathpoint[0])
        transform().SetPosition(w->pathpoint[0]->position());
    w->isLoop = true;
    if (engine::Animator* a = myAnimator()) {
        a->SetFloat("Hp", 1);
        // Our figure stands still in "idle" whatever the speed, so leave it for the run.
        a->Play("run_forward");
    }
}

void TrainingAI::Training2() {
    trainingType = 2;
    trainingFrameCount = 15000;
    CourseWalker* w = myWalker();
    w->SetEnabled(true);
    if (TrainingController* c = myController()) w->SetPathPointList(c->runningPoint2);
    w->Init(world().random().Range(0, 4));
    w->speed = 3;
    w->rotationLerpSpeed = 0.1f;
    w->isLoop = true;
    if (engine::Animator* a = myAnimator()) {
        a->SetFloat("Hp", -1);
        a->Play("run_forward_inPlace");
    }
}

void TrainingAI::TrainingEnd() {
    Log("Training End");
    transform().SetPosition({0, 0, 0});
    transform().SetRotation(engine::Quat::Euler(0, 180, 0));
    CourseWalker* w = myWalker();
    w->speed = 0;
    w->SetEnabled(false);
    if (engine::Animator* a = myAnimator()) a->Play("idle");
    trainingType = 0;
}

void TrainingAI::FixedUpdate() {
    frameCount += 1;
    CourseWalker* w = myWalker();
    if (engine::Animator* a = myAnimator()) {
        a->SetFloat("Speed", w->speed);
        // Playback follows the running speed but does not stop at rest: speed 7 gives 0.9, 3 gives
        // 0.5 and 0 gives 0.2.
        a->speed = w->speed / 10.0f + 0.2f;
    }
    if (trainingType == 0) return;
    if (flagTrainingRestart) {
        flagTrainingRestart = false;
        // Dropped while a fade shows; the condition below asks again on the next step.
        if (AppManager::Instance) {
            // The fade may finish after this object is gone; the token has then expired and the
            // restart is skipped instead of touching freed memory.
            auto life = gameObject().lifeToken();
            AppManager::Instance->FadeInAction([this, life] {
                if (!life.expired()) TrainingRandom();
            });
        }
    }
    if (trainingType == 1 && w->GetDistancePlayer2Goal() < 5 && !flagTrainingRestart)
        flagTrainingRestart = true;
    if (trainingType == 2 && !flagTrainingRestart && trainingFrameCount < frameCount)
        flagTrainingRestart = true;
}

void TrainingAI::PlayLevelUpAnim() {
    StartRoutine(LevelUpAnim());
}

float TrainingAI::NormalizedStateTime() {
    engine::Animator* a = myAnimator();
    return a ? a->stateTime() / kVictorySeconds : 0;
}

engine::Routine TrainingAI::LevelUpAnim() {
    if (engine::Animator* a = myAnimator()) a->SetTrigger("victoryTrigger");
    // Gives the trigger time to switch state; otherwise the time of the animation before it could
    // already pass the 0.8 limit and end the celebration at once.
    co_await engine::WaitSeconds(0.3f);
    while (true) {
        co_await engine::EndOfFrame();
        if (NormalizedStateTime() > 0.8f) {
            if (engine::Animator* a = myAnimator()) a->SetTrigger("idleTrigger");
            co_return;
        }
    }
}
