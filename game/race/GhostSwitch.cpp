/*
 * Builds a button that flips the stored ghost setting and redraws its own caption, reading the
 * setting back from the store each time instead of keeping a copy.
 */
#include "game/race/GhostSwitch.h"

#include <memory>

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/UiStyle.h"
#include "game/race/GhostRunner.h"

using namespace engine;

Button* BuildGhostSwitch(World& w, GameObject* parent, bool jp) {
    Text* label = nullptr;
    Button* b = ui_style::MakeButton(w, parent, "ButtonGhost", "", {1, 0}, {-150, 50}, {250, 64},
                                     false, label);
    label->fontSize = 24;
    // The label pointer is copied because the click handler outlives this function.
    auto draw = [&w, label, jp] {
        const bool on = ghost_setting::IsOn(w.plainPrefs());
        label->text =
            jp ? (on ? "ゴースト: オン" : "ゴースト: オフ") : (on ? "Ghost: ON" : "Ghost: OFF");
    };
    draw();
    b->onClick.Add([&w, draw] {
        ghost_setting::Set(w.plainPrefs(), !ghost_setting::IsOn(w.plainPrefs()));
        draw();
    });
    return b;
}
