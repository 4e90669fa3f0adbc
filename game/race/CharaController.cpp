/*
 * Connects the runner model to the scene. Time, the random source, profile statistics and the tap
 * combo go into the model, and the distance it returns becomes movement while its speed and
 * stamina feed the animator. FixedUpdate does this work once isStarted is set and until Stop is
 * called. Finishing does not end the steps by itself, and the result pose is a separate call.
 */
#include "game/race/CharaController.h"

#include "engine/Animator.h"
#include "engine/World.h"
#include "game/profile/DataManager.h"
#include "game/race/EnemyAIScript.h"
#include "game/race/PlayerInputScript.h"

void CharaController::Start() {
    // Runs after the creating code has set the statistics, so stamina starts full.
    myTransform = &transform();
    FillStamina();
    pis = gameObject().GetComponent<PlayerInputScript>();
}

// Without a DataManager the statistics stay as they were.
void CharaController::SetPlayerParameter() {
    const DataManager* dm = DataManager::Instance;
    if (!dm) return;
    const int c = dm->charaSelectNum;
    SetPlayerParameter(dm->GetCharaParameter(c, ParameterType::MaxSpeed),
                       dm->GetCharaParameter(c, ParameterType::Accele),
                       dm->GetCharaParameter(c, ParameterType::Brake),
                       dm->GetCharaParameter(c, ParameterType::HP));
}

engine::Random& CharaController::random() {
    return raceRandom ? *raceRandom : world().random();
}

void CharaController::RaceStart() {
    StartRunning(Now());
}

void CharaController::ButtonTapSuccese() {
    TapSuccess(world().time().fixedDeltaTime);
}

void CharaController::ButtonTapMiss() {
    TapMiss(world().time().fixedDeltaTime);
}

// The callback comes after Finish and only for the human's runner; it may be left unset.
void CharaController::Goal(int result) {
    Finish(result);
    if (isPlayer && onPlayerGoal) onPlayerGoal();
}

void CharaController::Stop() {
    stopflag = true;
    mySpeed = 0;
}

// A place outside 1 to 4, such as 0, leaves the current animation alone, and so does a null
// animator.
void PlayResultPose(engine::Animator* animator, int place, IdlePose idle) {
    if (!animator) return;
    switch (place) {
        case 1:
            animator->SetTrigger("victoryTrigger");
            break;
        case 2:
            animator->SetTrigger("defeatTrigger");
            break;
        case 3:
            animator->SetTrigger("sadTrigger");
            break;
        case 4:
            animator->SetFloat("Speed", 0);
            if (idle == IdlePose::Trigger)
                animator->SetTrigger("idleTrigger");
            else
                animator->Play("idle");
            break;
        default:
            break;
    }
}

void CharaController::CharaResultAnim() {
    mySpeed = 0;
    PlayResultPose(myAnimator, resultNum, IdlePose::Play);
}

float CharaController::CalcuRaceTime() const {
    return Now() - startTime;
}

// Sets the current and the maximum value together, so the runner is at full stamina afterwards.
void CharaController::SetHP(float n) {
    myHp = n;
    maxHp = n;
}

// A runner without a PlayerInputScript counts as having no combo.
int CharaController::Combo() const {
    return pis ? pis->combo : 0;
}

void CharaController::CalculateMySpeed(float dt) {
    CalculateMySpeed(dt, Combo());
}

void CharaController::MoveX(float dx) {
    // Runners are roots of the race scene; the world-space path is for runners under a parent.
    if (!gameObject().parent()) {
        myTransform->localPosition.x += dx;
        return;
    }
    engine::Vec3 p = myTransform->position();
    p.x += dx;
    myTransform->SetPosition(p);
}

void CharaController::FixedUpdate() {
    if (!isStarted || stopflag) return;
    // Read before the model's step, so the playback rate below follows the state in which the step
    // began.
    const bool running = !isGoal;
    MoveX(RunnerModel::FixedStep(world().time().fixedDeltaTime, Now(), Combo()));
    if (!myAnimator) return;
    myAnimator->SetFloat("Speed", mySpeed);
    myAnimator->SetFloat("Hp", myHp);
    // A speed of 8 plays at the normal rate of 1.0, and a speed of 0 still plays at 0.2. After the
    // goal this line is skipped and the last rate stays.
    if (running) myAnimator->speed = mySpeed / 10.0f + 0.2f;
}

// The AI script is optional, but the statistics are drawn for the level either way.
void CharaController::SetGameLevel(int n) {
    // The human's runner keeps its profile statistics.
    if (isPlayer) return;
    if (auto* ai = gameObject().GetComponent<EnemyAIScript>()) ai->SetGameLevel(n);
    SetEnemyParameter(n);
}

// Levels count from 0, which is why 4 is logged as Lv 5. The draw uses random(), so it follows the
// race's own source when one is set.
void CharaController::SetEnemyParameter(int n) {
    if (n == 4) Log("Lv 5 Enemy");
    DrawEnemyParameter(EnemyParameterBand::ForLevel(n), random());
}
