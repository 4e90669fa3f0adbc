#pragma once
// Builders for the composite widgets, wired the way their components expect: a slider with its
// track, fill and handle; an input field with its text, placeholder and caret; a vertical
// scroll view with a clipped viewport and a content rect that grows downwards. Colours are
// passed in, so each game keeps its own look.
#include <string>

#include "engine/Math.h"

namespace engine {

class World;
class GameObject;
class Slider;
class InputField;
class ScrollRect;

struct SliderLook {
    Color track{0.85f, 0.87f, 0.92f, 1};
    Color fill{0.96f, 0.42f, 0.13f, 1};
    Color handle{1, 1, 1, 1};
    Color handleEdge{0.62f, 0.66f, 0.75f, 1};
};
Slider* MakeSlider(World& w, GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos,
                   Vec2 size, const SliderLook& look = {});

struct InputFieldLook {
    Color box{1, 1, 1, 1};
    Color edge{0.62f, 0.66f, 0.75f, 1};
    Color text{0.13f, 0.15f, 0.22f, 1};
    Color placeholder{0.55f, 0.58f, 0.65f, 1};
    float fontSize = 30;
};
InputField* MakeInputField(World& w, GameObject* parent, const std::string& name, Vec2 anchor,
                           Vec2 pos, Vec2 size, const std::string& placeholder,
                           const InputFieldLook& look = {});

// The content is anchored to the top of the viewport with the viewport's width; set its
// height (sizeDelta.y) to the list's height and add rows as its children.
ScrollRect* MakeScrollView(World& w, GameObject* parent, const std::string& name, Vec2 anchor,
                           Vec2 pos, Vec2 size, Color background = {1, 1, 1, 0.6f});

}  // namespace engine
