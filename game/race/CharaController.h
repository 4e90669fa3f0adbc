#pragma once
// A runner of the race scene: the runner model (RunnerModel) moved along +X on the world's fixed
// step, with the race clock on game time, the animator parameters, the finish and the result
// pose. Every runner of a single-player race carries one; the human's is fed by
// PlayerInputScript, the computer's by EnemyAIScript.
#include <functional>

#include "engine/Behaviour.h"
#include "game/race/RunnerModel.h"

namespace engine {
class Animator;
class Random;
class Transform;
}  // namespace engine
class PlayerInputScript;

// The result pose for a place: a trigger for places 1 to 3; place 4 stands idle, played at once
// (single-player) or through the trigger "idleTrigger" (the online runner).
enum class IdlePose { Play, Trigger };
void PlayResultPose(engine::Animator* animator, int place, IdlePose idle);

class CharaController : public engine::Behaviour, public RunnerModel {
  public:
    engine::Animator* myAnimator = nullptr;
    PlayerInputScript* pis = nullptr;
    engine::Transform* myTransform = nullptr;
    // (The statistics, stamina, speed and race state come from RunnerModel; startTime,
    // startValue, myHp and isPlayer from TapTarget.)

    // Set by the race controller: called when the human's runner finishes, so the race camera
    // stops turning towards its target.
    std::function<void()> onPlayerGoal;
    // The race's own random source, set by the race controller; none: the world's.
    engine::Random* raceRandom = nullptr;
    engine::Random& random();

    // Statistics of the selected character from the profile.
    void SetPlayerParameter();
    using RunnerModel::SetPlayerParameter;
    void SetEnemyParameter(int n);
    void SetGameLevel(int n);
    void RaceStart();
    void ButtonTapSuccese() override;
    void ButtonTapMiss() override;
    void Goal(int result);
    void Stop();
    void CharaResultAnim();

    // The speed half of a running step with the human's current combo.
    void CalculateMySpeed(float dt);
    using RunnerModel::CalculateMySpeed;

    float GetRaceTime() const { return raceTime; }
    float CalcuRaceTime() const;
    bool GetGoalFlag() const { return isGoal; }
    bool GetStartFlag() const { return isStarted; }
    bool CheckRaceStart() const { return isStarted; }
    float GetMySpeed() const { return mySpeed; }
    float GetMyHP() const { return myHp; }
    float raceStartTime() const { return startTime; }
    void SetHP(float n);

  protected:
    void Start() override;
    void FixedUpdate() override;

  private:
    int Combo() const;
    void MoveX(float dx);
};
