#pragma once
// One button of the appearance panel: a part's icon tinted with the part's colour (colour
// models), or a numbered texture choice (texture-choice models).
#include <array>
#include <functional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/ui/Ui.h"

class MaterialController;

class ButtonColorSelect : public engine::Behaviour {
  public:
    // An icon: its shape and the part's name in both languages.
    struct Icon {
        engine::ImageShape shape = engine::ImageShape::Circle;
        const char* nameJP = "";
        const char* nameEN = "";
    };
    // Template values: icons in the order Hair, Body, Tops, Bottoms, Shoes.
    std::array<Icon, 5> icons{};
    engine::Image* imageIcon = nullptr;
    engine::Text* textIconName = nullptr;
    engine::Text* textTex = nullptr;
    bool isJP = false;

    // Run-time.
    std::function<void(ButtonColorSelect*)> callbackOnClick;
    MaterialController* matCtrl = nullptr;

    void SetButtonIconAndText(const std::string& matType, const std::string& text,
                              std::function<void(ButtonColorSelect*)> callback,
                              MaterialController* part);
    void SetColor(float r, float g, float b, float a);
    void SetMaterialColor(float r, float g, float b, float a);
    engine::Color iconColor() const;
    void OnClick();
};
