/*
 * Fills in one button of the appearance panel and links it to the part it recolours.
 * SetButtonIconAndText stores the callback and the part, and OnClick later passes the button
 * itself to that callback, so one handler can serve several buttons. SetColor tints only the icon
 * and SetMaterialColor only the part, so a caller that wants them in step calls both.
 */
#include "game/characters/ButtonColorSelect.h"

#include "game/characters/MaterialController.h"

void ButtonColorSelect::SetButtonIconAndText(const std::string& matType, const std::string& text,
                                             std::function<void(ButtonColorSelect*)> callback,
                                             MaterialController* part) {
    // The order must match that of icons, because the index found here picks the shape and name.
    static const char* kTypes[5] = {"Hair", "Body", "Tops", "Bottoms", "Shoes"};
    for (std::size_t i = 0; i < 5; ++i)
        if (matType == kTypes[i]) {
            if (imageIcon) imageIcon->shape = icons[i].shape;
            if (textIconName) textIconName->text = isJP ? icons[i].nameJP : icons[i].nameEN;
        }
    if (matType.empty()) {
        // No icon at all: a texture choice shows only its number.
        if (imageIcon) imageIcon->color = engine::Color::Clear();
        if (textIconName) textIconName->text.clear();
    }
    // Any other type keeps the template's icon.
    if (textTex) textTex->text = text;
    callbackOnClick = std::move(callback);
    matCtrl = part;
}

void ButtonColorSelect::SetColor(float r, float g, float b, float a) {
    if (imageIcon) imageIcon->color = {r, g, b, a};
}

void ButtonColorSelect::SetMaterialColor(float r, float g, float b, float a) {
    if (matCtrl) matCtrl->SetMaterialColor(r, g, b, a);
}

engine::Color ButtonColorSelect::iconColor() const {
    return imageIcon ? imageIcon->color : engine::Color::White();
}

void ButtonColorSelect::OnClick() {
    if (callbackOnClick) callbackOnClick(this);
}
