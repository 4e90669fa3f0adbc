/*
 * Turns a button state into one colour of the button's colour set and fades all graphics on and
 * below the button to it.
 */
#include "game/app/MultiImageButton.h"

#include <vector>

void MultiImageButton::DoStateTransition(State s, bool instant) {
    engine::Color c = engine::Color::White();
    switch (s) {
        case State::Normal:
            c = colors.normal;
            break;
        case State::Highlighted:
            c = colors.highlighted;
            break;
        case State::Pressed:
            c = colors.pressed;
            break;
        case State::Selected:
            c = colors.selected;
            break;
        case State::Disabled:
            c = colors.disabled;
            break;
        default:
            c = engine::Color::White();
            break;
    }
    std::vector<engine::Graphic*> graphics;
    // The graphics are gathered anew at each transition, so children added later are tinted too.
    gameObject().GetComponentsInChildren<engine::Graphic>(graphics, true);
    for (engine::Graphic* g : graphics) g->CrossFadeTint(c, instant ? 0.0f : colors.fadeDuration);
}
