/*
 * Builds the daily bonus popup under a canvas and returns its controller. Labels and reward names
 * are fixed here in the language DataManager reports at build time, while amounts, frame states
 * and the round text wait for DailyBonusController::SetItem. Each slot's frame, value text and
 * stamp go into the controller's arrays at the index its reward tables use, so the two must stay
 * in step. No reward is granted here.
 */
#include "game/screens/DailyBonusDialog.h"

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/DialogPopup.h"
#include "game/app/DialogScript.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"
#include "game/screens/DailyBonusController.h"
#include "game/screens/PopAnimation.h"

using namespace engine;
using namespace ui_style;

namespace {

// Type 2 and any unknown type read as go support, matching the default branch in AddBonus.
const char* RewardName(int type, bool jp) {
    switch (type) {
        case 0:
            return jp ? "コイン" : "Coins";
        case 1:
            return jp ? "ドリンク" : "Drinks";
        default:
            return jp ? "GOサポート" : "Go support";
    }
}

}  // namespace

DailyBonusController* BuildDailyBonusDialog(World& w, GameObject* canvas) {
    // Without a DataManager the texts are English.
    const bool jp = DataManager::Instance && DataManager::Instance->IsJP();
    GameObject* root = w.CreateObject("DailyBonusDialog", canvas);
    root->AddComponent<RectTransform>()->Stretch();
    root->AddComponent<Image>()->color = Color{0, 0, 0, 0.55f};
    auto* group = root->AddComponent<CanvasGroup>();
    auto* dialog = root->AddComponent<DialogScript>();
    dialog->dialogAnimator = root->AddComponent<Animator>();
    auto* bonus = root->AddComponent<DailyBonusController>();
    bonus->dialog = dialog;

    Image* box = MakePanel(w, root, "DailyBonusBody", {0.5f, 0.5f}, {0, 0}, {1120, 470}, kPanel);
    box->outlineColor = kPanelEdge;
    box->outlineWidth = 4;
    GameObject* b = &box->gameObject();
    MakeText(w, b, "DailyBonusTitle", jp ? "ログインボーナス" : "Daily Bonus", 44, {0.5f, 1},
             {0, -50}, {700, 60}, kInk, true);
    bonus->textRound =
        MakeText(w, b, "TextRound", "", 30, {1, 1}, {-120, -50}, {200, 50}, kStrong, true);

    const float slotW = 140, gap = 14;
    // Centres the row: slots step by 154, so their centres run from -462 to 462. With half a slot
    // added the row ends at 532, inside the panel's half width of 560.
    const float x0 = -(DailyBonusController::kSlots - 1) * (slotW + gap) * 0.5f;
    for (int i = 0; i < DailyBonusController::kSlots; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Image* frame = MakePanel(w, b, "Slot" + std::to_string(i + 1), {0.5f, 0.5f},
                                 {x0 + i * (slotW + gap), 10}, {slotW, 220}, bonus->colorNormal);
        GameObject* f = &frame->gameObject();
        bonus->imageFrames[k] = frame;
        MakeText(w, f, "Day",
                 (jp ? std::to_string(i + 1) + "日目" : "Day " + std::to_string(i + 1)), 24,
                 {0.5f, 1}, {0, -24}, {130, 36}, kInk, true);
        MakeText(w, f, "Kind", RewardName(DailyBonusController::typeOfBonus[k], jp), 22,
                 {0.5f, 0.5f}, {0, 10}, {136, 34}, kInk);
        bonus->textValues[k] =
            MakeText(w, f, "Value", "", 30, {0.5f, 0}, {0, 40}, {136, 44}, kInk, true);
        // The stamp: a red seal that lands over the slot.
        Image* stamp = MakePanel(w, f, "Stamp", {0.5f, 0.5f}, {0, 0}, {112, 112},
                                 Color{0.90f, 0.16f, 0.12f, 0.85f}, 56);
        stamp->shape = ImageShape::Circle;
        // Keeps the stamp from catching touches meant for what lies beneath it.
        stamp->raycastTarget = false;
        MakeText(w, &stamp->gameObject(), "Text", jp ? "済" : "GOT", jp ? 48 : 34, {0.5f, 0.5f},
                 {0, 0}, {100, 60}, kPaper, true);
        auto* pop = stamp->gameObject().AddComponent<PopAnimation>();
        pop->fromScale = 2.2f;
        // Delay and duration add up to 0.9 seconds, so the stamp lands before the counter redraw
        // that AddBonus schedules at 1.5 seconds.
        pop->delay = 0.6f;
        pop->duration = 0.3f;
        pop->onLanded.Add([bonus] { bonus->PlayLevelUpSE(); });
        bonus->imageChecks[k] = pop;
        // Stays hidden until SetItem activates the stamps up to the current slot.
        stamp->gameObject().SetActive(false);
    }

    Text* label = nullptr;
    // MakeButton hands the button's text back through its last argument, which the font size below
    // relies on.
    Button* close = MakeButton(w, b, "ButtonDailyBonusClose", jp ? "受け取る" : "Collect",
                               {0.5f, 0}, {0, 50}, {300, 64}, true, label);
    label->fontSize = 30;
    close->onClick.Add([bonus] { bonus->HideDailyBonusDialog(); });
    BindDialogPopup(w, dialog, root, group, b);
    return bonus;
}
