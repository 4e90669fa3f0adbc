/*
 * Fills in a result row and brings it on screen: the row is made invisible at the start and
 * DoAnimationFadeIN raises its alpha.
 */
#include "game/race/PanelRank.h"

#include <cstdio>

#include "engine/World.h"
#include "engine/ui/Ui.h"

void PanelRank::Start() {
    if (auto* g = gameObject().GetComponent<engine::CanvasGroup>()) g->alpha = 0;
}

void PanelRank::SetRankValues(float time, bool isBest, bool isMe) {
    if (imageBG) imageBG->color = isMe ? colorMe : colorNormal;
    if (textTime) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(time));
        textTime->text = buf;
    }
    if (objNewRecord) objNewRecord->SetActive(isBest);
}

void PanelRank::DoAnimationFadeIN() {
    auto* g = gameObject().GetComponent<engine::CanvasGroup>();
    if (!g) return;
    auto* rt = gameObject().GetComponent<engine::RectTransform>();
    // The resting X is read once, so the row slides in from 80 units to the right and ends exactly
    // there at v = 1.
    float x0 = rt ? rt->anchoredPosition.x : 0;
    world()
        .tweens()
        .Value(0, 1, 0.35f,
               [g, rt, x0](float v) {
                   g->alpha = v;
                   if (rt) rt->anchoredPosition.x = x0 + (1 - v) * 80;
               })
        .SetEase(engine::Ease::OutCubic)
        .SetOwner(gameObject().lifeToken());
}
