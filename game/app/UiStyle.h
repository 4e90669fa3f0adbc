#pragma once
// The game's look in one place: palette and small builders for the widgets screens are made of.
#include <string>

#include "engine/Math.h"
#include "engine/ui/Ui.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace ui_style {

inline constexpr engine::Color kInk{0.13f, 0.15f, 0.22f, 1};
inline constexpr engine::Color kPaper{1, 1, 1, 1};
inline constexpr engine::Color kPanel{0.98f, 0.97f, 0.93f, 1};
inline constexpr engine::Color kPanelEdge{0.95f, 0.55f, 0.18f, 1};
inline constexpr engine::Color kStrong{0.96f, 0.42f, 0.13f, 1};
inline constexpr engine::Color kPlain{0.88f, 0.90f, 0.95f, 1};
// A plain button drawn small on a light ground (the tap-button layout miniatures).
inline constexpr engine::Color kPlainShade{0.45f, 0.5f, 0.62f, 1};
inline constexpr engine::Color kSky{0.36f, 0.68f, 0.95f, 1};
inline constexpr engine::Color kTrack{0.80f, 0.32f, 0.24f, 1};
inline constexpr engine::Color kGrass{0.35f, 0.70f, 0.32f, 1};
inline constexpr engine::Color kYellow{1, 0.92156863f, 0.015686275f, 1};

// A root canvas object (reference 1280×720) with an input switch; it scales with the window's
// width below 16:9 and with its height above (CanvasScalerMatchChanger), so a portrait window
// sees a taller canvas (1280 wide) and a wide one a wider canvas (720 high).
engine::GameObject* MakeCanvas(engine::World& w, const std::string& name, int sortingOrder,
                               bool takesTaps = true);
// A stretched child of the canvas kept inside the device's safe area (SafeAreaCanvas): a
// screen's UI goes under it.
engine::GameObject* MakeSafeAreaPanel(engine::World& w, engine::GameObject* canvas);
engine::Text* MakeText(engine::World& w, engine::GameObject* parent, const std::string& name,
                       const std::string& text, float size, engine::Vec2 anchor, engine::Vec2 pos,
                       engine::Vec2 box, engine::Color color = kInk, bool bold = false);
// Keeps a label on one line: it shrinks (down to 60 % of its size) rather than wraps or spills
// out of its box, whatever the language and the window.
engine::Text* FitOneLine(engine::Text* t);
engine::Image* MakePanel(engine::World& w, engine::GameObject* parent, const std::string& name,
                         engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size,
                         engine::Color color, float radius = 18);
// A rounded button with a centred label that stays on its lines (FitOneLine); `strong` is the
// emphasised colour.
engine::Button* MakeButton(engine::World& w, engine::GameObject* parent, const std::string& name,
                           const std::string& label, engine::Vec2 anchor, engine::Vec2 pos,
                           engine::Vec2 size, bool strong, engine::Text*& labelOut);

// Chooses a screen text by the player's language: L("日本語", "English").
struct Lang {
    bool jp;
    const char* operator()(const char* ja, const char* en) const { return jp ? ja : en; }
};
// An empty child stretched over its parent: a screen's panel or layer.
engine::GameObject* MakeGroup(engine::World& w, engine::GameObject* parent,
                              const std::string& name);
// A label with a soft drop shadow, readable over the 3D scene.
engine::Text* MakeShadowLabel(engine::World& w, engine::GameObject* parent, const std::string& text,
                              float size, engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 box,
                              engine::Color c = kPaper, bool bold = true);

}  // namespace ui_style
