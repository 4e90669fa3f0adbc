/*
 * Edits one UTF-8 string a whole character at a time and keeps the shown text, placeholder and
 * caret in step with it. Typing and Backspace both end in SetText, which cuts, stores, displays
 * and then raises onValueChanged. The editing_ flag gates keyboard input and the caret;
 * ActivateInputField sets it, and Return, Tab, deselection or disabling clear it through
 * DeactivateInputField. The caret keeps no blink state and asks its field at every draw.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/Input.h"
#include "engine/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {
bool IsContinuation(unsigned char c) {
    // UTF-8 bytes after a character's first have the form 10xxxxxx, so skipping them counts and
    // cuts whole characters.
    return (c & 0xC0) == 0x80;
}
}  // namespace

std::size_t InputField::CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

void InputField::Start() {
    // The caret goes on the text's own object so that both share one rect; the null check prevents
    // a second caret.
    if (textComponent && !caret_) {
        caret_ = textComponent->gameObject().AddComponent<InputCaret>();
        caret_->field = this;
    }
    ShowText();
}

void InputField::ShowText() {
    if (textComponent) textComponent->text = text;
    if (placeholder) placeholder->SetEnabled(text.empty());
}

void InputField::SetText(const std::string& t) {
    std::string cut;
    std::size_t n = 0;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t len = 1;
        while (i + len < t.size() && IsContinuation(static_cast<unsigned char>(t[i + len]))) ++len;
        // Tested before a character is added: with a limit of 3 the fourth ends the loop, and no
        // partial bytes are left behind.
        if (characterLimit > 0 && n >= static_cast<std::size_t>(characterLimit)) break;
        cut.append(t, i, len);
        ++n;
        i += len;
    }
    // Typing into a full field gives the same cut text, so no change is raised.
    if (cut == text) return;
    text = std::move(cut);
    ShowText();
    onValueChanged.Raise(text);
}

void InputField::Append(const std::string& typed) {
    std::string clean;
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;  // no control keys
    if (!clean.empty()) SetText(text + clean);
}

void InputField::ActivateInputField() {
    if (editing_ || !IsInteractable()) return;
    // Set before the focus moves, so a call back into this method stops at the check above.
    editing_ = true;
    caretStart_ = world().time().unscaledTime;
    // Editing needs the keyboard focus; focusing a field that is not yet editing is harmless.
    if (world().ui().currentSelected() != this) world().ui().SetSelected(this);
}

void InputField::DeactivateInputField() {
    if (!editing_) return;
    // Cleared before the event, so a listener that ends the edit again cannot raise it twice.
    editing_ = false;
    onEndEdit.Raise(text);
}

bool InputField::CaretVisible() const {
    if (!editing_) return false;
    if (caretBlinkRate <= 0) return true;
    double t = world().time().unscaledTime - caretStart_;
    // At 0.85 blinks per second, 0.5 s gives phase 0.425 (lit) and 0.7 s gives 0.595 (dark).
    double phase = t * caretBlinkRate;
    return phase - std::floor(phase) < 0.5;
}

void InputField::OnPointerUp(Vec2, bool inside) {
    if (inside) ActivateInputField();
}

bool InputField::OnKeyboard(const Input& in) {
    if (!editing_) return false;
    if (in.GetKeyDown(Key::Tab)) {
        DeactivateInputField();
        return false;  // Tab still moves the focus on
    }
    if (!in.text().empty()) {
        Append(in.text());
        caretStart_ = world().time().unscaledTime;  // the caret stays lit while typing
    }
    if (in.GetKeyDown(Key::Backspace) && !text.empty()) {
        // Steps back from the last byte to the character's first, so a three-byte character goes
        // in one press.
        std::size_t end = text.size() - 1;
        while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
        SetText(text.substr(0, end));
        caretStart_ = world().time().unscaledTime;
    }
    // Handled last, so text typed in the same frame is part of what onEndEdit reports.
    if (in.GetKeyDown(Key::Return)) DeactivateInputField();
    return true;
}

void InputField::LateUpdate() {
    // Code may write `text` directly; the display follows.
    if (textComponent && textComponent->text != text) ShowText();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputCaret::Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) {
    if (!field || !field->CaretVisible() || !field->textComponent) return;
    const Text& t = *field->textComponent;
    float px = t.fontSize * scale;
    float w = field->text.empty() ? 0 : r.MeasureText(field->text, px, t.bold).x;
    w = std::min(w, screen.w);
    float x = screen.x;
    switch (t.alignment) {
        case TextAlign::UpperCenter:
        case TextAlign::MiddleCenter:
        case TextAlign::LowerCenter:
            // Centred text ends half its width past the middle: 80 wide in a 200 box puts the
            // caret at 140.
            x = screen.x + (screen.w + w) * 0.5f;
            break;
        case TextAlign::UpperRight:
        case TextAlign::MiddleRight:
        case TextAlign::LowerRight:
            x = screen.x + screen.w;
            break;
        default:
            x = screen.x + w;
            break;
    }
    float h = px * 1.15f;
    float y = screen.y + (screen.h - h) * 0.5f;
    if (t.alignment == TextAlign::UpperLeft || t.alignment == TextAlign::UpperCenter ||
        t.alignment == TextAlign::UpperRight)
        y = screen.y;
    else if (t.alignment == TextAlign::LowerLeft || t.alignment == TextAlign::LowerCenter ||
             t.alignment == TextAlign::LowerRight)
        y = screen.y + screen.h - h;
    Color c = field->caretColor;
    r.FillRect({x + scale, y, std::max(1.0f, field->caretWidth * scale), h},
               c.WithAlpha(c.a * alpha));
}

}  // namespace engine
