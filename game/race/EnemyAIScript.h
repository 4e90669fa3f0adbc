#pragma once
// The computer runner's tapper in the race scene: the rhythm of EnemyTapper on the world's fixed
// step and random source. Its statistics come from CharaController::SetEnemyParameter.
#include "engine/Behaviour.h"
#include "game/race/EnemyRules.h"

class CharaController;

class EnemyAIScript : public engine::Behaviour, public EnemyTapper {
  public:
    CharaController* charaController = nullptr;

    CharaController* controller();
    void SetGameLevel(int n);

  protected:
    void Start() override;
    void FixedUpdate() override;
};
