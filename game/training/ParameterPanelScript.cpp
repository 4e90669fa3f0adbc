/*
 * Builds and updates a four-row display of statistics. Build creates the rows and keeps their bars
 * and number texts in arrays indexed by ParameterType, but sets no values, so the owner has to
 * call SetSliderParameter for each statistic afterwards. The value comes from the caller, while
 * the cap is read from DataManager.
 */
#include "game/training/ParameterPanelScript.h"

#include <string>

#include "engine/World.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Ui.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"

using namespace engine;

void ParameterPanelScript::SetSliderParameter(int charaNum, int p, ParameterType type) {
    const auto i = static_cast<std::size_t>(type);
    // The cast above turns a negative number into a large one, so this single check rejects both
    // ends.
    if (i >= 4) return;
    // Value and cap use the same scale of 100, so the bars compare directly: 45 fills 0.45 of the
    // track and a cap of 80 fills 0.80. The cast to float keeps integer division from giving 0.
    if (sliderParameters[i]) sliderParameters[i]->SetValue(static_cast<float>(p) / 100.0f);
    if (sliderMaxParameters[i] && DataManager::Instance)
        sliderMaxParameters[i]->SetValue(
            static_cast<float>(DataManager::Instance->GetCharaParameterMax(charaNum, type)) /
            100.0f);
    if (textValues[i]) textValues[i]->text = std::to_string(p);
}

namespace {

// A bar that only shows a value: a fill stretched from the left edge, no handle, no taps.
Slider* MakeBar(World& w, GameObject* parent, const std::string& name, Color fill) {
    GameObject* go = w.CreateObject(name, parent);
    go->AddComponent<RectTransform>()->Stretch();
    auto* s = go->AddComponent<Slider>();
    s->interactable = false;
    s->navigable = false;
    GameObject* f = w.CreateObject(name + "Fill", go);
    auto* rt = f->AddComponent<RectTransform>();
    // A strip of no width on the left edge over the full height; the slider widens it through
    // fillRect.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {0, 1};
    rt->sizeDelta = {0, 0};
    auto* img = f->AddComponent<Image>();
    img->color = fill;
    img->raycastTarget = false;
    s->fillRect = rt;
    return s;
}

}  // namespace

ParameterPanelScript* ParameterPanelScript::Build(World& w, GameObject* parent, Vec2 anchor,
                                                  Vec2 pos, Vec2 size) {
    World::BuildScope scope(w);
    const bool jp = DataManager::Instance && DataManager::Instance->IsJP();
    Image* panel = ui_style::MakePanel(w, parent, "ParameterPanel", anchor, pos, size,
                                       Color{1, 1, 1, 0.88f}, 16);
    GameObject* root = &panel->gameObject();
    auto* pps = root->AddComponent<ParameterPanelScript>();
    static const char* kJP[4] = {"最高速度", "加速", "ブレーキ", "スタミナ"};
    static const char* kEN[4] = {"Top Speed", "Acceleration", "Brake", "Stamina"};
    const float rowH = size.y / 4;
    const float nameW = size.x * 0.33f, numW = size.x * 0.14f;
    // The 36 is three gaps of 12: left margin, right margin and the space between bar and number.
    // A panel 500 wide gives 165 to the name, 70 to the number and 229 to the bar.
    const float barW = size.x - nameW - numW - 36;
    for (int i = 0; i < 4; ++i) {
        const float y = size.y * 0.5f - rowH * (static_cast<float>(i) + 0.5f);
        Text* name = ui_style::MakeText(w, root, std::string("ParamName") + std::to_string(i),
                                        jp ? kJP[i] : kEN[i], 24, {0.5f, 0.5f},
                                        {-size.x * 0.5f + 12 + nameW * 0.5f, y}, {nameW, rowH},
                                        ui_style::kInk, true);
        name->alignment = TextAlign::MiddleLeft;
        name->wrap = false;
        name->resizeTextForBestFit = true;  // "Acceleration" shrinks to its column
        Image* track = ui_style::MakePanel(w, root, "ParamTrack" + std::to_string(i), {0.5f, 0.5f},
                                           {-size.x * 0.5f + 12 + nameW + barW * 0.5f, y},
                                           {barW, rowH * 0.42f}, Color{0.86f, 0.88f, 0.93f, 1}, 0);
        const auto k = static_cast<std::size_t>(i);
        // Made before the value bar, a later sibling in the same track, so the value is drawn over
        // the cap and the part still to gain stays visible.
        pps->sliderMaxParameters[k] = MakeBar(
            w, &track->gameObject(), "ParamMax" + std::to_string(i), Color{0.99f, 0.80f, 0.55f, 1});
        pps->sliderParameters[k] =
            MakeBar(w, &track->gameObject(), "ParamValue" + std::to_string(i), ui_style::kStrong);
        pps->textValues[k] = ui_style::MakeText(w, root, "ParamNum" + std::to_string(i), "0", 28,
                                                {0.5f, 0.5f}, {size.x * 0.5f - 12 - numW * 0.5f, y},
                                                {numW, rowH}, ui_style::kInk, true);
        pps->textValues[k]->alignment = TextAlign::MiddleRight;
    }
    return pps;
}
