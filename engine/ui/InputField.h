#pragma once
// A one-line text entry: a tap (or Return while focused) starts editing; typed UTF-8 text is
// appended up to the character limit, Backspace removes the last character, Return or a tap
// elsewhere ends the edit and raises onEndEdit. A blinking caret shows where text goes; the
// placeholder shows while the text is empty.
#include <string>

#include "engine/Event.h"
#include "engine/ui/Ui.h"

namespace engine {

class InputField;

// Draws the caret after the last character of the field's text.
class InputCaret : public Graphic {
  public:
    InputField* field = nullptr;
    InputCaret() { raycastTarget = false; }
    void Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) override;
};

class InputField : public Selectable {
  public:
    Text* textComponent = nullptr;
    Graphic* placeholder = nullptr;
    std::string text;
    // Most characters (code points) the field takes; 0 for no limit.
    int characterLimit = 0;
    Color caretColor{0.13f, 0.15f, 0.22f, 1};
    float caretWidth = 3;          // canvas units
    float caretBlinkRate = 0.85f;  // blinks per second
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    bool isFocused() const { return editing_; }
    void ActivateInputField();
    // Ends the edit (raising onEndEdit) if one is running.
    void DeactivateInputField();
    // Replaces the text, cut to the limit.
    void SetText(const std::string& t);
    // Whether the caret is in the visible half of its blink now.
    bool CaretVisible() const;

    static std::size_t CodePoints(const std::string& utf8);

    void OnPointerUp(Vec2 screenPos, bool inside) override;
    void OnSubmit() override { ActivateInputField(); }
    void OnDeselect() override { DeactivateInputField(); }
    bool OnKeyboard(const Input& in) override;

  protected:
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    void Append(const std::string& typed);
    void ShowText();
    bool editing_ = false;
    double caretStart_ = 0;
    InputCaret* caret_ = nullptr;
};

}  // namespace engine
