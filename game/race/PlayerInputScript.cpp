/*
 * Collects taps from the buttons and the keys, reports each to the replay hook, checks it against
 * the start and lets TapInput judge it for the current target. Button taps arrive through the
 * click handlers while keys are polled in Update, so each path tests the pause and the isFlying
 * lock for itself. DelayStart is what releases that lock after a false start.
 */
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
            // CharaController is a TapTarget too, so it has to be ruled out by type or the
            // networked mode could pick the offline runner.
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
    ResetTaps();
}

bool PlayerInputScript::Paused() const {
    // A paused race (game time stopped) takes no input: a tap would otherwise add speed that
    // no step spends until the race resumes.
    return world().time().timeScale == 0;
}

void PlayerInputScript::Update() {
    if (!isFlying && !Paused()) {
        const engine::Input& in = world().input();
        if (in.GetKeyDown(engine::Key::A)) OnKeyTap(0);
        if (in.GetKeyDown(engine::Key::D)) OnKeyTap(1);
        // W and S are read by the keyboard layout but have no race action.
        (void)in.GetKeyDown(engine::Key::W);
        (void)in.GetKeyDown(engine::Key::S);
    }
    // Outside the lock test, so the time between taps keeps counting during a false-start lock,
    // and after the keys, so they are judged on the interval before this frame's time is added.
    AddTapInterval(world().time().deltaTime);
}

void PlayerInputScript::OnClickButtonL() {
    OnScreenTap(0);
}

void PlayerInputScript::OnClickButtonR() {
    OnScreenTap(1);
}

void PlayerInputScript::OnScreenTap(int side) {
    if (isFlying || Paused()) return;
    // The hook comes before any judging, so a tap that misses or causes a false start is reported
    // as well.
    if (onTap) onTap(side, false);
    Checkstart();
    TapSound(JudgeScreenTap(target(), side));
}

void PlayerInputScript::OnKeyTap(int side) {
    if (onTap) onTap(side, true);
    Checkstart();
    TapSound(JudgeTap(target(), side));
}

void PlayerInputScript::TapSound(bool success) {
    if (success) {
        PlaySE(static_cast<int>(SEID::ButtonRaceSuc));
        return;
    }
    Log("Tap Miss");
    PlaySE(static_cast<int>(SEID::ButtonRaceMiss));
}

void PlayerInputScript::Checkstart() {
    switch (JudgeStart(target(), Now())) {
        case StartJudge::FalseStart:
            Log("Start Miss... ");
            StartRoutine(DelayStart(1));
            break;
        case StartJudge::RocketStart:
            Log("Rocket Start !!");
            break;
        default:
            break;
    }
}

engine::Routine PlayerInputScript::DelayStart(float delayTime) {
    // startTime is negative until the start signal, so the lock lasts for whatever is left of the
    // countdown plus delayTime.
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
