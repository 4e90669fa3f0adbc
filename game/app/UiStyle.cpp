/*
 * Builds the widget objects that screens are made of. Each builder that makes a widget creates an
 * object in the world, gives it a RectTransform and its components, and returns what the caller is
 * likely to go on adjusting. The larger ones rest on the smaller: MakeButton starts from MakePanel
 * and finishes with FitOneLine, and MakeShadowLabel starts from MakeText. The canvas has to exist
 * before MakeSafeAreaPanel, which adds a component to it.
 */
#include "game/app/UiStyle.h"

#include "engine/World.h"
#include "game/app/ScreenAdaptation.h"

namespace ui_style {

using namespace engine;

GameObject* MakeCanvas(World& w, const std::string& name, int sortingOrder, bool takesTaps) {
    GameObject* go = w.CreateObject(name);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    go->AddComponent<RectTransform>();
    if (takesTaps) go->AddComponent<GraphicRaycaster>();
    go->AddComponent<CanvasScalerMatchChanger>()->canvScaler = c;
    return go;
}

GameObject* MakeSafeAreaPanel(World& w, GameObject* canvas) {
    GameObject* panel = w.CreateObject("SafeAreaPanel", canvas);
    auto* rt = panel->AddComponent<RectTransform>();
    rt->Stretch();
    // This component sits on the canvas, not on the panel, and gets the panel's rect and
    // CanvasGroup through the two pointers below.
    auto* safe = canvas->AddComponent<SafeAreaCanvas>();
    safe->safeAreaPanel = rt;
    safe->canvGpPanel = panel->AddComponent<CanvasGroup>();
    return panel;
}

Text* MakeText(World& w, GameObject* parent, const std::string& name, const std::string& text,
               float size, Vec2 anchor, Vec2 pos, Vec2 box, Color color, bool bold) {
    GameObject* go = w.CreateObject(name, parent);
    go->AddComponent<RectTransform>()->Place(anchor, pos, box);
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    return t;
}

Text* FitOneLine(Text* t) {
    t->wrap = false;
    t->resizeTextForBestFit = true;
    // The floor is taken from fontSize as it stands now, so set the size before calling: a size of
    // 40 may shrink to 24, and changing the size later does not move that floor.
    t->resizeTextMinSize = t->fontSize * 0.6f;
    return t;
}

Image* MakePanel(World& w, GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos,
                 Vec2 size, Color color, float radius) {
    GameObject* go = w.CreateObject(name, parent);
    go->AddComponent<RectTransform>()->Place(anchor, pos, size);
    auto* img = go->AddComponent<Image>();
    img->color = color;
    img->shape = radius > 0 ? ImageShape::Rounded : ImageShape::Rect;
    img->cornerRadius = radius;
    return img;
}

Button* MakeButton(World& w, GameObject* parent, const std::string& name, const std::string& label,
                   Vec2 anchor, Vec2 pos, Vec2 size, bool strong, Text*& labelOut) {
    // Half the height as corner radius rounds the ends fully: a button 80 high gets radius 40.
    Image* img =
        MakePanel(w, parent, name, anchor, pos, size, strong ? kStrong : kPlain, size.y * 0.5f);
    img->outlineColor = strong ? Color{0.75f, 0.28f, 0.06f, 1} : Color{0.62f, 0.66f, 0.75f, 1};
    img->outlineWidth = 3;
    GameObject* go = &img->gameObject();
    auto* b = go->AddComponent<Button>();
    b->targetGraphic = img;
    GameObject* lbl = w.CreateObject("Label", go);
    lbl->AddComponent<RectTransform>()->Stretch();
    auto* t = lbl->AddComponent<Text>();
    t->text = label;
    // Set before FitOneLine, which derives its minimum from it: 80 high gives text of size 32.
    t->fontSize = size.y * 0.4f;
    t->bold = true;
    // A label that does not fit shrinks rather than breaking a word over two lines.
    FitOneLine(t);
    t->color = strong ? kPaper : kInk;
    labelOut = t;
    return b;
}

engine::GameObject* MakeGroup(engine::World& w, engine::GameObject* parent,
                              const std::string& name) {
    engine::GameObject* go = w.CreateObject(name, parent);
    go->AddComponent<engine::RectTransform>()->Stretch();
    return go;
}

engine::Text* MakeShadowLabel(engine::World& w, engine::GameObject* parent, const std::string& text,
                              float size, engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 box,
                              engine::Color c, bool bold) {
    // The object is named "Text" each time, so several labels under one parent cannot be told
    // apart by name.
    engine::Text* t = MakeText(w, parent, "Text", text, size, anchor, pos, box, c, bold);
    t->shadowColor = engine::Color{0, 0, 0, 0.45f};
    return t;
}

}  // namespace ui_style
