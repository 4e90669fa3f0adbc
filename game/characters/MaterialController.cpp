/*
 * Switches one part between its two textures and sets its colour, changing the material in place
 * so that whatever shares it sees the change.
 */
#include "game/characters/MaterialController.h"

MaterialController::MaterialController() {
    OnMessage("SetOtherTexture", [this] { SetOtherTexture(); });
    OnMessage("SetNormalTexture", [this] { SetNormalTexture(); });
}

void MaterialController::SetOtherTexture() {
    material->SetMainTexture(textureOther);
    textureNum = 1;
}

// Also resets the colour to white, which SetOtherTexture does not, so a colour set earlier is
// lost.
void MaterialController::SetNormalTexture() {
    material->SetMainTexture(textureNormal);
    material->SetColor(engine::Color::White());
    textureNum = 0;
}

void MaterialController::SetMaterialColor(float r, float g, float b, float a) {
    material->SetColor({r, g, b, a});
}

void MaterialController::SetMaterialColor(const std::string& matType, float r, float g, float b,
                                          float a) {
    if (matType == type) SetMaterialColor(r, g, b, a);
}
