#pragma once
// A tab header of the ranking dialog: its captions and focus mark take the selected colour or
// the default one, and a tap reports the tab's index.
#include <functional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class TabButton : public engine::Behaviour {
  public:
    // Scene values.
    std::vector<engine::Text*> textCaptions;
    engine::Image* imageFocus = nullptr;
    engine::Color colorSelectedColor{0.96f, 0.42f, 0.13f, 1};
    engine::Color colorDefault{0.55f, 0.58f, 0.65f, 1};

    // Run-time.
    std::function<void(int)> callbackOnClicked;
    int tabIndex = 0;

    void SetCallbackOnClicked(std::function<void(int)> callback, int index);
    void DrawItem(bool isSelected);
    void OnClick();
};
