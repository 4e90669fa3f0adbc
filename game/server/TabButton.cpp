/*
 * Colours a tab's texts and focus image by selection and passes the tab's index to the stored
 * callback on a tap. OnClick itself changes no colour; DrawItem does.
 */
#include "game/server/TabButton.h"

#include "engine/ui/Ui.h"

void TabButton::SetCallbackOnClicked(std::function<void(int)> callback, int index) {
    callbackOnClicked = std::move(callback);
    tabIndex = index;
}

void TabButton::DrawItem(bool isSelected) {
    const engine::Color c = isSelected ? colorSelectedColor : colorDefault;
    for (engine::Text* t : textCaptions)
        if (t) t->color = c;
    if (imageFocus) imageFocus->color = c;
}

void TabButton::OnClick() {
    if (callbackOnClicked) callbackOnClicked(tabIndex);
}
