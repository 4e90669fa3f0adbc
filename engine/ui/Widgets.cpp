/*
 * Builds each widget as a small tree of objects: a root placed by the caller's anchor, position
 * and size, then child rects that stretch or anchor to their parent. Each builder adds the widget
 * component to the root, styles the child graphics, and only at the end hands the component its
 * pointers to them. The pointer returned is that component, and its game object is the root of the
 * whole tree.
 */
#include "engine/ui/Widgets.h"

#include "engine/World.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Ui.h"

namespace engine {

namespace {
RectTransform* Rect(World& w, GameObject* parent, const std::string& name) {
    return w.CreateObject(name, parent)->AddComponent<RectTransform>();
}
}  // namespace

Slider* MakeSlider(World& w, GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos,
                   Vec2 size, const SliderLook& look) {
    RectTransform* root = Rect(w, parent, name);
    root->Place(anchor, pos, size);
    // The whole box takes the tap; the visible track is a slimmer bar inside it.
    auto* hit = root->gameObject().AddComponent<Image>();
    hit->color = Color::Clear();
    auto* slider = root->gameObject().AddComponent<Slider>();

    // About a third of the box height but at least 8: a height of 60 gives 19.2, while 20 would
    // give 6.4 and gets 8.
    const float barH = std::max(8.0f, size.y * 0.32f);
    RectTransform* track = Rect(w, &root->gameObject(), "Track");
    track->anchorMin = {0, 0.5f};
    track->anchorMax = {1, 0.5f};
    track->sizeDelta = {0, barH};
    auto* trackImg = track->gameObject().AddComponent<Image>();
    trackImg->shape = ImageShape::Rounded;
    trackImg->cornerRadius = barH * 0.5f;
    trackImg->color = look.track;
    // Track, fill and handle all refuse taps, which leaves the clear image on the root to receive
    // them.
    trackImg->raycastTarget = false;

    RectTransform* fillArea = Rect(w, &track->gameObject(), "FillArea");
    fillArea->Stretch();
    RectTransform* fill = Rect(w, &fillArea->gameObject(), "Fill");
    // The anchors meet at the left edge, so the fill starts with no width and the full height of
    // its area; moving anchorMax.x towards 1 widens it.
    fill->anchorMin = {0, 0};
    fill->anchorMax = {0, 1};
    fill->sizeDelta = {0, 0};
    auto* fillImg = fill->gameObject().AddComponent<Image>();
    fillImg->shape = ImageShape::Rounded;
    fillImg->cornerRadius = barH * 0.5f;
    fillImg->color = look.fill;
    fillImg->raycastTarget = false;

    RectTransform* area = Rect(w, &root->gameObject(), "HandleSlideArea");
    area->Stretch();
    RectTransform* handle = Rect(w, &area->gameObject(), "Handle");
    handle->Place({0, 0.5f}, {0, 0}, {size.y, size.y});
    auto* handleImg = handle->gameObject().AddComponent<Image>();
    handleImg->shape = ImageShape::Circle;
    handleImg->color = look.handle;
    handleImg->outlineColor = look.handleEdge;
    handleImg->outlineWidth = 3;
    handleImg->raycastTarget = false;

    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->targetGraphic = handleImg;
    return slider;
}

InputField* MakeInputField(World& w, GameObject* parent, const std::string& name, Vec2 anchor,
                           Vec2 pos, Vec2 size, const std::string& placeholder,
                           const InputFieldLook& look) {
    RectTransform* root = Rect(w, parent, name);
    root->Place(anchor, pos, size);
    auto* box = root->gameObject().AddComponent<Image>();
    box->shape = ImageShape::Rounded;
    // The radius stops at 16: a height of 40 gives 12, and 80 would give 24 but gets 16.
    box->cornerRadius = std::min(16.0f, size.y * 0.3f);
    box->color = look.box;
    box->outlineColor = look.edge;
    box->outlineWidth = 3;
    auto* field = root->gameObject().AddComponent<InputField>();
    field->targetGraphic = box;
    field->caretColor = look.text;

    // At least 12: a height of 40 gets 12 rather than 10, and 80 gets 20. The placeholder and the
    // text share this padding, the font size and the alignment, so typed text begins where the
    // placeholder did.
    const float pad = std::max(12.0f, size.y * 0.25f);
    RectTransform* ph = Rect(w, &root->gameObject(), "Placeholder");
    ph->Stretch(pad, 0, pad, 0);
    auto* phText = ph->gameObject().AddComponent<Text>();
    phText->text = placeholder;
    phText->fontSize = look.fontSize;
    phText->color = look.placeholder;
    phText->alignment = TextAlign::MiddleLeft;
    phText->wrap = false;

    RectTransform* tx = Rect(w, &root->gameObject(), "Text");
    tx->Stretch(pad, 0, pad, 0);
    auto* text = tx->gameObject().AddComponent<Text>();
    text->fontSize = look.fontSize;
    text->color = look.text;
    text->alignment = TextAlign::MiddleLeft;
    text->wrap = false;

    field->textComponent = text;
    field->placeholder = phText;
    return field;
}

ScrollRect* MakeScrollView(World& w, GameObject* parent, const std::string& name, Vec2 anchor,
                           Vec2 pos, Vec2 size, Color background) {
    RectTransform* root = Rect(w, parent, name);
    root->Place(anchor, pos, size);
    auto* bg = root->gameObject().AddComponent<Image>();
    bg->shape = ImageShape::Rounded;
    bg->cornerRadius = 14;
    bg->color = background;
    auto* scroll = root->gameObject().AddComponent<ScrollRect>();

    RectTransform* viewport = Rect(w, &root->gameObject(), "Viewport");
    viewport->Stretch(6, 6, 6, 6);
    // The mask is on the inset viewport and not on the root, so rows are clipped inside the edge
    // and the rounded background stays whole.
    viewport->gameObject().AddComponent<RectMask2D>();

    RectTransform* content = Rect(w, &viewport->gameObject(), "Content");
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    // The pivot is on the top edge, where both anchors are, so a larger sizeDelta.y extends the
    // content downwards and its top stays put.
    content->pivot = {0.5f, 1};
    content->anchoredPosition = {0, 0};
    content->sizeDelta = {0, size.y};

    scroll->viewport = viewport;
    scroll->content = content;
    return scroll;
}

}  // namespace engine
