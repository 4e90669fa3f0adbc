/*
 * Drives the alpha of the object's CanvasGroup with a ping-pong tween that starts on enable and is
 * cancelled on disable.
 */
#include "game/app/Blinking.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"

void Blinking::Start() {
    canv = gameObject().GetComponent<engine::CanvasGroup>();
    // Without a group there is nothing to fade, so the component removes itself.
    if (!canv) {
        world().Destroy(this);
        return;
    }
    // The first enable came before the start had the group.
    if (animeID == 0) StartLoop();
}

void Blinking::OnEnable() {
    if (canv) StartLoop();
}

void Blinking::OnDisable() {
    if (animeID > 0) world().tweens().Cancel(animeID);
    animeID = 0;
}

void Blinking::StartLoop() {
    auto& tw = world().tweens();
    if (animeID > 0) tw.Cancel(animeID);
    // Each enable restarts from fromAlpha, not from where the last loop stopped.
    canv->alpha = fromAlpha;
    engine::CanvasGroup* g = canv;
    animeID = tw.Value(fromAlpha, toAlpha, during, [g](float v) { g->alpha = v; })
                  .SetLoopPingPong()
                  .SetOwner(gameObject().lifeToken());
}
