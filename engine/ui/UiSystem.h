#pragma once
// Lays out, draws and hit-tests every canvas of the World, and routes pointer and keyboard
// input to selectables: presses per pointer, hover from mouse moves, drags handed to scroll
// views, keyboard focus (Tab moves it, Return submits) with a focus ring.
#include <map>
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

    // Keyboard focus. Pointer presses move it too; Tab moves it to the next selectable that a
    // tap could reach now (so a modal dialog keeps it), Return submits the focused one.
    Selectable* currentSelected() const;
    void SetSelected(Selectable* s, bool fromKeyboard = false);
    // Moves focus to the next (or first) reachable selectable; returns it or nullptr.
    Selectable* FocusNext();
    // Moves focus to the nearest reachable selectable in a direction (window pixels, y down):
    // one in the same row (left, right) or column (up, down) first, the nearest edge to edge.
    Selectable* FocusToward(Vec2 direction);
    // Presses the topmost reachable cancel button; false when there is none.
    bool PressCancel();
    Selectable* hovered() const;
    // Movement in window pixels after which a press inside a scroll view becomes its drag.
    float dragThreshold = 12;

  private:
    // A selectable held across frames; reads as nullptr once it or its object is gone.
    struct Held {
        Selectable* s = nullptr;
        std::weak_ptr<const void> life;
        Selectable* get() const;
        void Set(Selectable* sel);
    };
    struct Press {
        Held target;
        Vec2 start{};
        bool handedToScroll = false;
    };
    std::vector<Canvas*> SortedCanvases() const;
    void PointerDown(int id, Vec2 p);
    void PointerMove(int id, Vec2 p);
    void PointerUp(int id, Vec2 p);
    void SetHovered(Selectable* s);
    bool Reachable(Selectable* s) const;
    // Every reachable selectable, topmost canvas first, then hierarchy order.
    std::vector<Selectable*> ReachableInOrder() const;
    World& world_;
    std::map<int, Press> presses_;
    Held hovered_;
    Held selected_;
    bool focusFromKeyboard_ = false;
};

}  // namespace engine
