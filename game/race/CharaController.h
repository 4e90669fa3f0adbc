#pragma once
// The runner model: four statistics, stamina, speed, what a tap does, the run down the track
// along +X on the fixed step, the race clock, the finish and the result pose. Every runner of a
// single-player race carries one; the human's is fed by PlayerInputScript, the computer's by
// EnemyAIScript.
#include <functional>

#include "engine/Behaviour.h"
#include "game/race/PlayerInputScript.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

class CharaController : public engine::Behaviour, public TapTarget {
  public:
    engine::Animator* myAnimator = nullptr;
    float maxSpeed = 0;
    float maxSpeedPlus = 0;
    float acceleration = 0;
    float deceleration = 0;
    float Hp = 0;
    int minSpeed = 5;
    float mySpeed = 0;
    float maxHp = 0;
    bool isTired = false;
    float tiredValue = 0;
    float raceTime = 0;
    bool isStarted = false;
    bool isGoal = false;
    int resultNum = 0;
    bool stopflag = false;
    PlayerInputScript* pis = nullptr;
    float fComboBonusAlphaRate = 0;
    engine::Transform* myTransform = nullptr;
    // (startTime, startValue, myHp and isPlayer come from TapTarget.)

    // Set by the race controller: called when the human's runner finishes, so the race camera
    // stops turning towards its target.
    std::function<void()> onPlayerGoal;

    // Statistics of the selected character from the profile.
    void SetPlayerParameter();
    // The same from four statistic values (20 to 100) in MaxSpeed, Accele, Brake, HP order.
    void SetPlayerParameter(int p0, int p1, int p2, int p3);
    void SetEnemyParameter(int n);
    void SetGameLevel(int n);
    void RaceStart();
    void ButtonTapSuccese() override;
    void ButtonTapMiss() override;
    void Goal(int result);
    void Stop();
    void CharaResultAnim();

    // The stamina and speed halves of a running step, in the order the fixed step runs them.
    void CalculateHp(float dt);
    void CalculateMySpeed(float dt);

    float GetRaceTime() const { return raceTime; }
    float CalcuRaceTime() const;
    bool GetGoalFlag() const { return isGoal; }
    bool GetStartFlag() const { return isStarted; }
    bool CheckRaceStart() const { return isStarted; }
    float GetMySpeed() const { return mySpeed; }
    float GetMyHP() const { return myHp; }
    float raceStartTime() const { return startTime; }
    float GetSpeedSliderValue() const;
    float GetHpSliderValue() const;
    void SetHP(float n);

  protected:
    void Start() override;
    void FixedUpdate() override;

  private:
    void MoveX(float dx);
};
