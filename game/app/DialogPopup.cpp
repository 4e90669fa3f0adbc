/*
 * Ties a panel's look to the open and close events of its DialogScript. Both handlers keep raw
 * pointers and a reference to the world, so these have to outlive the script's events.
 */
#include "game/app/DialogPopup.h"

#include <algorithm>

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/DialogScript.h"

void BindDialogPopup(engine::World& w, DialogScript* dlg, engine::GameObject* root,
                     engine::CanvasGroup* group, engine::GameObject* box) {
    root->SetActive(false);
    dlg->DialogOpenEvent.Add([&w, root, group, box] {
        root->SetActive(true);
        group->alpha = 0;
        group->interactable = false;
        box->transform().localScale = {0.6f, 0.6f, 1};
        w.tweens()
            .Value(0, 1, 0.35f,
                   [group, box](float v) {
                       // Alpha runs ahead of the scale: at v = 0.5 it is 0.75 while the scale is
                       // 0.8. The easing overshoots 1, which lets the box swell briefly past full
                       // size while the cap holds alpha.
                       group->alpha = std::min(1.0f, v * 1.5f);
                       const float s = 0.6f + 0.4f * v;
                       box->transform().localScale = {s, s, 1};
                   })
            .SetEase(engine::Ease::OutBack)
            .SetRealtime()
            .SetOwner(root->lifeToken())
            .OnComplete([group] { group->interactable = true; });
    });
    dlg->DialogCloseEvent.Add([&w, root, group] {
        group->interactable = false;
        w.tweens()
            .Value(1, 0, 0.25f, [group](float v) { group->alpha = v; })
            .SetRealtime()
            .SetOwner(root->lifeToken())
            .OnComplete([root] { root->SetActive(false); });
    });
}
