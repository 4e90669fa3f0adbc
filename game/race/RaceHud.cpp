#include "game/race/RaceHud.h"

#include <cmath>

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/race/GameController.h"

using namespace engine;

void BarHandle::LateUpdate() {
    if (!bar || !handle) return;
    auto* rt = bar->gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    float w = rt->size().x;
    handle->anchoredPosition.x =
        rt->anchoredPosition.x - w * 0.5f + w * std::clamp(bar->fillAmount, 0.0f, 1.0f);
}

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
    for (auto& p : pieces_) w.Destroy(&p.rt->gameObject());
    pieces_.clear();
    for (int i = 0; i < 90; ++i) {
        GameObject* go = w.CreateObject("Confetti", &gameObject());
        auto* rt = go->AddComponent<RectTransform>();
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
    float dt = world().time().unscaledDeltaTime;
    float t = static_cast<float>(world().time().unscaledTime);
    for (auto& p : pieces_) {
        p.rt->anchoredPosition.x += (p.velocity.x + std::sin(t * 3 + p.spin) * 40) * dt;
        p.rt->anchoredPosition.y += p.velocity.y * dt;
        float s = std::abs(std::sin(t * p.spin));
        p.rt->sizeDelta.x = 4 + 10 * s;
        if (p.rt->anchoredPosition.y < -760) p.rt->anchoredPosition.y += 800;
    }
}
