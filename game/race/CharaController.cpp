#include "game/race/CharaController.h"

#include <algorithm>

#include "engine/Animator.h"
#include "engine/World.h"
#include "game/profile/DataManager.h"
#include "game/race/EnemyAIScript.h"

void CharaController::Start() {
    // Runs after the creating code has set the statistics, so stamina starts full.
    myTransform = &transform();
    myHp = maxHp = Hp * 100.0f;
    pis = gameObject().GetComponent<PlayerInputScript>();
}

void CharaController::SetPlayerParameter() {
    const DataManager* dm = DataManager::Instance;
    if (!dm) return;
    const int c = dm->charaSelectNum;
    SetPlayerParameter(dm->GetCharaParameter(c, ParameterType::MaxSpeed),
                       dm->GetCharaParameter(c, ParameterType::Accele),
                       dm->GetCharaParameter(c, ParameterType::Brake),
                       dm->GetCharaParameter(c, ParameterType::HP));
}

void CharaController::SetPlayerParameter(int p0, int p1, int p2, int p3) {
    maxSpeed = static_cast<float>(p0) / 100.0f;
    maxSpeedPlus = (static_cast<float>(p0) * 0.2f) / 100.0f;
    acceleration = static_cast<float>(p1) / 100.0f;
    deceleration = static_cast<float>(p2) / 100.0f;
    Hp = static_cast<float>(p3) / 100.0f;
}

void CharaController::RaceStart() {
    mySpeed = startValue + 1.3f * static_cast<float>(minSpeed);
    isStarted = true;
    startTime = Now();
}

void CharaController::ButtonTapSuccese() {
    if (!isStarted || isGoal) return;
    const float df = world().time().fixedDeltaTime;
    mySpeed += df * (acceleration / 5.0f + 2.5f) * 3.0f;
}

void CharaController::ButtonTapMiss() {
    if (!isStarted || isGoal) return;
    mySpeed -= 10.0f * world().time().fixedDeltaTime;
}

void CharaController::Goal(int result) {
    resultNum = result;
    isGoal = true;
    if (isPlayer && onPlayerGoal) onPlayerGoal();
}

void CharaController::Stop() {
    stopflag = true;
    mySpeed = 0;
}

void CharaController::CharaResultAnim() {
    mySpeed = 0;
    if (!myAnimator) return;
    switch (resultNum) {
        case 1:
            myAnimator->SetTrigger("victoryTrigger");
            break;
        case 2:
            myAnimator->SetTrigger("defeatTrigger");
            break;
        case 3:
            myAnimator->SetTrigger("sadTrigger");
            break;
        case 4:
            myAnimator->SetFloat("Speed", 0);
            myAnimator->Play("idle");
            break;
        default:
            break;
    }
}

float CharaController::CalcuRaceTime() const {
    return Now() - startTime;
}

float CharaController::GetSpeedSliderValue() const {
    return (mySpeed - static_cast<float>(minSpeed)) / ((maxSpeed + maxSpeedPlus) * 6.0f);
}

float CharaController::GetHpSliderValue() const {
    return myHp / maxHp;
}

void CharaController::SetHP(float n) {
    myHp = n;
    maxHp = n;
}

void CharaController::CalculateHp(float dt) {
    const float v = mySpeed;
    const float floor = static_cast<float>(minSpeed);
    myHp += dt * (v * (v - 0.88f * floor) * -3.5f / 30.0f);
    if (myHp < 0) isTired = true;
    if (isTired) {
        // Tired for the rest of the race: no stamina, and the extra slow-down builds up over 1 s.
        myHp = 0;
        tiredValue = std::min(tiredValue + 2.0f * dt, 2.0f);
    }
}

void CharaController::CalculateMySpeed(float dt) {
    const float r = pis ? std::min(static_cast<float>(pis->combo) * 0.009f, 1.0f) : 0.0f;
    fComboBonusAlphaRate = r;
    const float floor = static_cast<float>(minSpeed);
    const float cap = (r * maxSpeedPlus + maxSpeed) * 6.0f + floor;
    mySpeed = std::min(mySpeed, cap);
    if (mySpeed > floor)
        mySpeed -= (2.0f - deceleration + tiredValue) * dt;
    else
        mySpeed = floor;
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
    // Stopped on the podium, or not yet started: the runner stands.
    if (!isStarted || stopflag) return;
    const float df = world().time().fixedDeltaTime;
    if (!isGoal) {
        CalculateHp(df);
        CalculateMySpeed(df);
        MoveX(mySpeed * df);
        if (myAnimator) {
            myAnimator->SetFloat("Speed", mySpeed);
            myAnimator->SetFloat("Hp", myHp);
            myAnimator->speed = mySpeed / 10.0f + 0.2f;
        }
        raceTime = Now() - startTime;
        return;
    }
    // Past the line: coast at the finishing speed; stamina, speed and clock stay as they were.
    MoveX(mySpeed * df);
    if (myAnimator) {
        myAnimator->SetFloat("Speed", mySpeed);
        myAnimator->SetFloat("Hp", myHp);
    }
}

void CharaController::SetGameLevel(int n) {
    // The human's runner keeps its profile statistics.
    if (isPlayer) return;
    if (auto* ai = gameObject().GetComponent<EnemyAIScript>()) ai->SetGameLevel(n);
    SetEnemyParameter(n);
}

void CharaController::SetEnemyParameter(int n) {
    if (n == 4) Log("Lv 5 Enemy");
    const EnemyParameterBand band = EnemyParameterBand::ForLevel(n);
    engine::Random& rnd = world().random();
    // One shared offset, then one share per statistic, in this order.
    const float b = rnd.Range(band.offsetMin, band.offsetMax);
    maxSpeed = b + rnd.Range(band.speedShareMin, band.speedShareMax);
    acceleration = b + rnd.Range(band.shareMin, band.shareMax);
    deceleration = b + rnd.Range(band.shareMin, band.shareMax);
    Hp = b + rnd.Range(band.shareMin, band.shareMax);
    myHp = maxHp = Hp * 100.0f;
}
