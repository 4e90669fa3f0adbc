#pragma once
// Keyboard, pointer and text input of one frame. Platform code (or a test) queues events; the
// World makes them current at the start of the next frame.
#include <array>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class Key {
    A,
    D,
    W,
    S,
    Space,
    Return,
    Escape,
    Backspace,
    Left,
    Right,
    Up,
    Down,
    Tab,
    P,
    F11,
    Count
};

struct PointerEvent {
    enum class Type { Down, Up, Move } type = Type::Down;
    Vec2 position{};  // window pixels, origin top-left
    int pointerId = 0;
};

class Input {
  public:
    // Queued for the next frame.
    void QueueKeyDown(Key k) { queuedDown_.push_back(k); }
    void QueueKeyUp(Key k) { queuedUp_.push_back(k); }
    void QueuePointer(PointerEvent e) { queuedPointer_.push_back(e); }
    void QueueText(const std::string& utf8) { queuedText_ += utf8; }

    // This frame.
    bool GetKeyDown(Key k) const { return down_[static_cast<int>(k)]; }
    bool GetKey(Key k) const { return held_[static_cast<int>(k)]; }
    const std::vector<PointerEvent>& pointerEvents() const { return pointer_; }
    const std::string& text() const { return text_; }
    Vec2 pointerPosition() const { return pointerPos_; }

    void BeginFrame() {
        down_.fill(false);
        for (Key k : queuedDown_) {
            down_[static_cast<int>(k)] = true;
            held_[static_cast<int>(k)] = true;
        }
        for (Key k : queuedUp_) held_[static_cast<int>(k)] = false;
        queuedDown_.clear();
        queuedUp_.clear();
        pointer_ = std::move(queuedPointer_);
        queuedPointer_.clear();
        for (auto& e : pointer_) pointerPos_ = e.position;
        text_ = std::move(queuedText_);
        queuedText_.clear();
    }

  private:
    static constexpr int kKeys = static_cast<int>(Key::Count);
    std::array<bool, kKeys> down_{};
    std::array<bool, kKeys> held_{};
    std::vector<Key> queuedDown_, queuedUp_;
    std::vector<PointerEvent> queuedPointer_, pointer_;
    std::string queuedText_, text_;
    Vec2 pointerPos_{};
};

}  // namespace engine
