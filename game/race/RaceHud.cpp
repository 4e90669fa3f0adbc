/*
 * Builds the gauges and the mini-map of a race screen and animates its small effects. The Make
 * functions create the widgets and hand them back through reference parameters; the caller then
 * drives them by setting fillAmount and text. BarHandle and FlashVeil hold no state of their own
 * and derive their picture each frame from the bar or light they point to, while Confetti owns its
 * pieces and moves them itself.
 */
#include "game/race/RaceHud.h"

#include <cmath>

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/race/GameController.h"

using namespace engine;
using namespace ui_style;

Image* MakeFillBar(World& w, GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos,
                   Vec2 size, Color gauge, bool mask) {
    // With mask the back carries the gauge colour and the dark fill on top hides it from the
    // right, so the fill is the missing part: a fillAmount of 0.3 leaves the left 70 % showing.
    Image* back = MakePanel(w, parent, name + "Back", anchor, pos, size,
                            mask ? gauge : Color{0, 0, 0, 0.35f}, 0);
    back->outlineColor = Color{0, 0, 0, 0.5f};
    back->outlineWidth = 2;
    Image* fill = MakePanel(w, parent, name, anchor, pos, size,
                            mask ? Color{0.1f, 0.1f, 0.15f, 0.85f} : gauge, 0);
    fill->fillMethod = FillMethod::Horizontal;
    fill->fillOrigin = mask ? 1 : 0;
    fill->raycastTarget = false;
    back->raycastTarget = false;
    return fill;
}

void MakeGauges(World& w, GameObject* hud, Lang L, Image*& speedBar, Text*& speedText,
                Image*& hpBar, Text*& hpText) {
    Image* gauges =
        MakePanel(w, hud, "Gauges", {1, 1}, {-170, -70}, {320, 120}, Color{0, 0, 0, 0.45f}, 16);
    gauges->raycastTarget = false;
    GameObject* g = &gauges->gameObject();
    MakeShadowLabel(w, g, L("スピード", "SPEED"), 18, {0, 1}, {60, -18}, {110, 24});
    speedBar = MakeFillBar(w, g, "SliderSpeed", {0.5f, 1}, {0, -44}, {290, 18},
                           Color{0.25f, 0.85f, 1, 1}, true);
    speedText = MakeShadowLabel(w, g, "0.0", 20, {1, 1}, {-60, -18}, {110, 24});
    MakeShadowLabel(w, g, L("スタミナ", "STAMINA"), 18, {0, 1}, {60, -70}, {110, 24});
    hpBar = MakeFillBar(w, g, "SliderHP", {0.5f, 1}, {0, -96}, {290, 18},
                        Color{0.45f, 0.95f, 0.35f, 1}, true);
    hpText = MakeShadowLabel(w, g, "100 %", 20, {1, 1}, {-60, -70}, {110, 24});
}

void MakeMiniMap(World& w, GameObject* hud, Lang L, std::array<Image*, 4>& bars,
                 std::array<Image*, 4>& handles) {
    Image* map =
        MakePanel(w, hud, "MiniMap", {0.5f, 1}, {0, -58}, {480, 96}, Color{0, 0, 0, 0.35f}, 14);
    map->raycastTarget = false;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Lanes 0 to 3 get y = 30, 10, -10 and -30, centred on the map.
        const float y = 30 - static_cast<float>(i) * 20.0f;
        Image* bar = MakeFillBar(w, &map->gameObject(), "MiniMapLane" + std::to_string(i),
                                 {0.5f, 0.5f}, {0, y}, {420, 8}, Color{1, 1, 1, 0.55f}, false);
        bar->fillAmount = 0;
        bars[i] = bar;
        // -210 is the left end of the 420 wide bar, which matches its starting fill of 0.
        Image* handle = MakePanel(w, &map->gameObject(), "MiniMapHandle" + std::to_string(i),
                                  {0.5f, 0.5f}, {-210, y}, {16, 16}, Color::White(), 0);
        handle->shape = ImageShape::Circle;
        handle->raycastTarget = false;
        handles[i] = handle;
        // All four followers sit on the map's object; each one works through its own bar and
        // handle pointers.
        auto* follow = map->gameObject().AddComponent<BarHandle>();
        follow->bar = bar;
        follow->handle = handle->gameObject().GetComponent<RectTransform>();
    }
    MakeShadowLabel(w, &map->gameObject(), L("ゴール", "GOAL"), 14, {1, 0.5f}, {-14, 42}, {60, 16},
                    kYellow);
}

void BarHandle::LateUpdate() {
    if (!bar || !handle) return;
    auto* rt = bar->gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    float w = rt->size().x;
    // For a bar at x = 0 and 420 wide, a fill of 0.25 puts the handle at 0 - 210 + 105 = -105. The
    // clamp keeps it on the bar when the fill overshoots.
    handle->anchoredPosition.x =
        rt->anchoredPosition.x - w * 0.5f + w * std::clamp(bar->fillAmount, 0.0f, 1.0f);
}

// Intensity 4 gives a veil alpha of 0.25; from 8 upwards it stays at 0.5.
void FlashVeil::LateUpdate() {
    if (!light || !veil) return;
    // A flash brightens the scene, it does not white it out.
    veil->color.a = std::clamp(light->intensity / 8.0f, 0.0f, 1.0f) * 0.5f;
}

void Confetti::Play() {
    World& w = world();
    static constexpr Color kColours[] = {{1, 0.3f, 0.3f, 1}, {1, 0.85f, 0.2f, 1},
                                         {0.3f, 0.8f, 1, 1}, {0.5f, 1, 0.4f, 1},
                                         {1, 0.5f, 0.9f, 1}, {1, 1, 1, 1}};
    // Pieces of an earlier Play go first, so a second call starts over with 90 instead of adding
    // to them.
    for (auto& p : pieces_) w.Destroy(&p.rt->gameObject());
    pieces_.clear();
    for (int i = 0; i < 90; ++i) {
        GameObject* go = w.CreateObject("Confetti", &gameObject());
        auto* rt = go->AddComponent<RectTransform>();
        // Pieces begin 20 to 320 units above the top edge, so they drift into view at different
        // times.
        rt->Place({0, 1}, {w.random().Range(0.0f, 1280.0f), w.random().Range(0.0f, 300.0f) + 20},
                  {12, 18});
        auto* img = go->AddComponent<Image>();
        img->raycastTarget = false;
        img->color = kColours[i % 6];
        pieces_.push_back({rt,
                           {w.random().Range(-60.0f, 60.0f), -w.random().Range(120.0f, 260.0f)},
                           w.random().Range(-4.0f, 4.0f)});
    }
    playing_ = true;
}

void Confetti::Update() {
    if (!playing_) return;
    // Unscaled time keeps the confetti falling when game time is slowed or stopped.
    float dt = world().time().unscaledDeltaTime;
    float t = static_cast<float>(world().time().unscaledTime);
    for (auto& p : pieces_) {
        p.rt->anchoredPosition.x += (p.velocity.x + std::sin(t * 3 + p.spin) * 40) * dt;
        p.rt->anchoredPosition.y += p.velocity.y * dt;
        float s = std::abs(std::sin(t * p.spin));
        // The width swings between 4 and 14, which makes a flat piece look as if it were turning.
        p.rt->sizeDelta.x = 4 + 10 * s;
        // A piece at -761 reappears at 39, just above the top edge, so the same pieces fall again
        // and again.
        if (p.rt->anchoredPosition.y < -760) p.rt->anchoredPosition.y += 800;
    }
}
