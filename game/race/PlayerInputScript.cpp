#include "game/race/PlayerInputScript.h"

#include "engine/World.h"
#include "game/app/SoundManager.h"
#include "game/race/CharaController.h"

CharaController* PlayerInputScript::controller() {
    if (!charaController) charaController = gameObject().GetComponent<CharaController>();
    return charaController;
}

TapTarget* PlayerInputScript::netController() {
    if (!playerController) {
        for (auto& c : gameObject().components()) {
            auto* t = dynamic_cast<TapTarget*>(c.get());
            if (t && !c->destroyed() && !dynamic_cast<CharaController*>(c.get())) {
                playerController = t;
                break;
            }
        }
    }
    return playerController;
}

TapTarget* PlayerInputScript::target() {
    if (isNetworkMode) return netController();
    return controller();
}

void PlayerInputScript::Start() {
    if (!playSE) sm = SoundManager::FindInstance(world());
    if (TapTarget* t = target()) t->isPlayer = true;
    keyList.clear();
    keyList.reserve(kKeyListReserve);
    keyList.push_back(-1);  // no tap yet: the first tap succeeds on either side
    combo = 0;
}

void PlayerInputScript::Update() {
    if (!isFlying) {
        const engine::Input& in = world().input();
        if (in.GetKeyDown(engine::Key::A)) {
            Checkstart();
            JudgeTap(0);
        }
        if (in.GetKeyDown(engine::Key::D)) {
            Checkstart();
            JudgeTap(1);
        }
        // W and S are read by the keyboard layout but have no race action.
        (void)in.GetKeyDown(engine::Key::W);
        (void)in.GetKeyDown(engine::Key::S);
    }
    intarvalTap += world().time().deltaTime;
}

void PlayerInputScript::OnClickButtonL() {
    OnScreenTap(0);
}

void PlayerInputScript::OnClickButtonR() {
    OnScreenTap(1);
}

void PlayerInputScript::OnScreenTap(int side) {
    if (isFlying) return;
    Checkstart();
    if (flagMissTouch) {
        // A miss on screen is forgiven on the next on-screen tap, whichever side it is.
        flagMissTouch = false;
        TapSuccese();
        keyList.push_back(side);
        return;
    }
    JudgeTap(side);
}

void PlayerInputScript::JudgeTap(int side) {
    const int last = keyList.empty() ? -1 : keyList.back();
    if (side == 0 ? last != 0 : last != 1)
        TapSuccese();
    else
        TapMiss();
    keyList.push_back(side);
}

void PlayerInputScript::TapSuccese() {
    combo = intarvalTap < 0.2f ? combo + 1 : 0;
    intarvalTap = 0;
    PlaySE(static_cast<int>(SEID::ButtonRaceSuc));
    TapTarget* t = target();
    if (!t) return;
    t->ButtonTapSuccese();
    // A tired runner still gains speed but builds no combo.
    if (t->myHp <= 0) combo = 0;
}

void PlayerInputScript::TapMiss() {
    combo = 0;
    intarvalTap = 0;
    Log("Tap Miss");
    PlaySE(static_cast<int>(SEID::ButtonRaceMiss));
    if (TapTarget* t = target()) t->ButtonTapMiss();
    flagMissTouch = true;
}

void PlayerInputScript::Checkstart() {
    if (isFirstTouch) return;
    isFirstTouch = true;
    TapTarget* t = target();
    if (!t) return;
    const float t0 = t->startTime;
    if (!(t0 > 0)) {
        Log("Start Miss... ");
        t->startValue = -1;
        isFlying = true;
        StartRoutine(DelayStart(1));
        return;
    }
    const float e = Now() - t0;
    if (e >= 0.5f) return;
    if (e < 0.1f) {
        Log("Rocket Start !!");
        isRocketStarted = true;
        t->ButtonTapSuccese();
        t->ButtonTapSuccese();
    }
    for (int i = 0; i < 6; ++i) t->ButtonTapSuccese();
}

engine::Routine PlayerInputScript::DelayStart(float delayTime) {
    co_await engine::EndOfFrame();
    while (target() && target()->startTime < 0) co_await engine::EndOfFrame();
    co_await engine::WaitSeconds(delayTime);
    isFlying = false;
}

void PlayerInputScript::PlaySE(int id) {
    if (playSE)
        playSE(id);
    else if (sm)
        sm->PlaySE(id);
}
