#pragma once
// Makes the character on the training screen look busy while a training runs: one of two
// routines picked at random (running the course, running in place), changed under a fade when
// it has run its course. It also gives a short level-up celebration on request, which is all the
// title's showcase runner uses it for. Pure presentation: nothing here touches the profile.
#include "engine/Behaviour.h"

namespace engine {
class Animator;
}
class CourseWalker;
class TrainingController;

class TrainingAI : public engine::Behaviour {
  public:
    // How long the victory pose lasts at playback speed 1 (the celebration's clip length).
    static constexpr float kVictorySeconds = 1.5f;

    int trainingType = 0;  // 0 none, 1 running the course, 2 running in place
    int trainingFrameCount = 0;
    int frameCount = 0;
    bool flagTrainingRestart = false;

    TrainingController* myController();
    CourseWalker* myWalker();
    engine::Animator* myAnimator();

    void TrainingRandom();
    void TrainingStart() { TrainingRandom(); }
    void Training1();
    void Training2();
    void TrainingEnd();
    void PlayLevelUpAnim();
    // Normalised time of the animator's current state (state seconds over its clip length).
    float NormalizedStateTime();

  protected:
    void Awake() override;
    void FixedUpdate() override;

  private:
    engine::Routine LevelUpAnim();
    TrainingController* controller_ = nullptr;
    CourseWalker* walker_ = nullptr;
    engine::Animator* animator_ = nullptr;
};
