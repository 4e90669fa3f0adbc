#pragma once
// A row of mutually exclusive segment buttons (the settings screen's language selector): one
// highlight per segment, the selected one shown.
#include <functional>
#include <vector>

#include "engine/Behaviour.h"

namespace engine {
class Button;
}

class SegmentController : public engine::Behaviour {
  public:
    // Scene values.
    std::vector<engine::Button*> btnSegItems;
    std::vector<engine::GameObject*> objFocuses;
    bool isNoEventIfSelected = false;

    // Run-time.
    int selectedIndex = -1;
    std::function<void(int)> callbackOnClickSegmentItem;
    bool isStarted = false;

    void SetSelectedItem(int idx);
    void OnClickSegmentItem(int n);
    int NumberOfSegments() const { return static_cast<int>(btnSegItems.size()); }
    int GetSelectedIndex() const { return selectedIndex; }
    void SetButtonInteractable(int index, bool isOn);

  protected:
    void Start() override;

  private:
    void ShowSelected();
};
