#pragma once
// The computer runners' tapper: a fixed rhythm of fixed steps, a few skipped taps right after
// the start and occasional double taps late in the race. Their statistics come from the level
// bands below (CharaController::SetEnemyParameter).
#include "engine/Behaviour.h"

class CharaController;

// The uniform ranges a computer runner's statistics are drawn from at level n: one shared offset
// plus one share per statistic (the top-speed share has its own range at the final level).
struct EnemyParameterBand {
    float offsetMin, offsetMax;
    float speedShareMin, speedShareMax;
    float shareMin, shareMax;  // acceleration, deceleration and Hp

    static EnemyParameterBand ForLevel(int n);
};

class EnemyAIScript : public engine::Behaviour {
  public:
    CharaController* charaController = nullptr;
    int tapFrameNum = 5;
    int frameCount = 0;

    CharaController* controller();
    void SetGameLevel(int n);

  protected:
    void Start() override;
    void FixedUpdate() override;
};
