#pragma once
// Lays out, draws and hit-tests every canvas of the World, and routes pointer input to
// selectables.
#include <memory>
#include <vector>

#include "engine/Math.h"

namespace engine {

class World;
class RenderBackend;
class Graphic;
class Selectable;
class Canvas;
class GameObject;

class UiSystem {
  public:
    explicit UiSystem(World& w) : world_(w) {}
    void ProcessInput();
    void Render(RenderBackend& backend);
    // Topmost graphic under a window point that takes taps, or nullptr.
    Graphic* Raycast(Vec2 screenPoint) const;
    // The selectable a tap at this point would reach, if it is interactable.
    Selectable* SelectableAt(Vec2 screenPoint) const;
    // Queues a touch down and up at the centre of the object's rect for the next frame; false
    // when a tap there would not reach that object's selectable now.
    bool Tap(GameObject* go);
    bool CanTap(GameObject* go) const;
    Vec2 ScreenSize() const;
    // Opacity of a graphic after every group above it (0 when a group hides it).
    static float GroupAlpha(const GameObject& go);
    static bool GroupsAllowRaycast(const GameObject& go);

  private:
    std::vector<Canvas*> SortedCanvases() const;
    World& world_;
    Selectable* pressed_ = nullptr;
    std::weak_ptr<const void> pressedLife_;
};

}  // namespace engine
