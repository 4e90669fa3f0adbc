/*
 * Judges taps by comparing the tapped side with the last one in keyList, then passes the outcome
 * to the runner through TapTarget. Miss raises flagMissTouch, which the next JudgeScreenTap call
 * uses up without comparing sides. Both outcomes restart the combo interval.
 */
#include "game/race/TapInput.h"

#include "game/race/TapTarget.h"

void TapInput::ResetTaps() {
    keyList.clear();
    keyList.reserve(kKeyListReserve);
    keyList.push_back(-1);
    combo = 0;
}

StartJudge TapInput::JudgeStart(TapTarget* t, float now) {
    if (isFirstTouch) return StartJudge::NotFirstTouch;
    // Set before the null check, so a call without a target uses up the judgement too.
    isFirstTouch = true;
    if (!t) return StartJudge::NoTarget;
    const float t0 = t->startTime;
    if (!(t0 > 0)) {
        t->startValue = -1;
        isFlying = true;
        return StartJudge::FalseStart;
    }
    const float e = now - t0;
    if (e >= 0.5f) return StartJudge::LateStart;
    const bool rocket = e < 0.1f;
    // These two calls and the six below make the eight.
    if (rocket) {
        isRocketStarted = true;
        t->ButtonTapSuccese();
        t->ButtonTapSuccese();
    }
    for (int i = 0; i < 6; ++i) t->ButtonTapSuccese();
    return rocket ? StartJudge::RocketStart : StartJudge::GoodStart;
}

bool TapInput::JudgeScreenTap(TapTarget* t, int side) {
    if (flagMissTouch) {
        flagMissTouch = false;
        Success(t);
        keyList.push_back(side);
        return true;
    }
    return JudgeTap(t, side);
}

bool TapInput::JudgeTap(TapTarget* t, int side) {
    const int last = keyList.empty() ? -1 : keyList.back();
    const bool ok = side == 0 ? last != 0 : last != 1;
    if (ok)
        Success(t);
    else
        Miss(t);
    // A missed side is recorded too: after left, left (a miss), right succeeds.
    keyList.push_back(side);
    return ok;
}

void TapInput::Success(TapTarget* t) {
    // A gap of 0.15 s adds one; 0.2 s or more gives 0, not 1.
    combo = intarvalTap < 0.2f ? combo + 1 : 0;
    intarvalTap = 0;
    if (!t) return;
    t->ButtonTapSuccese();
    // A tired runner still gains speed but builds no combo.
    if (t->myHp <= 0) combo = 0;
}

void TapInput::Miss(TapTarget* t) {
    combo = 0;
    intarvalTap = 0;
    if (t) t->ButtonTapMiss();
    flagMissTouch = true;
}
