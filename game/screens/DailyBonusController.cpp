/*
 * Works out a login reward from the login count, credits it and shows it among the seven slots.
 * ShowDailyBonusDialog reads the count once and hands it to both AddBonus and SetItem, so the
 * amount paid and the amounts shown come from the same formula. Each call that gets a count of
 * zero or more pays a reward.
 */
#include "game/screens/DailyBonusController.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/app/AppManager.h"
#include "game/app/DialogScript.h"
#include "game/app/SoundManager.h"
#include "game/app/TextFormat.h"
#include "game/profile/DataManager.h"
#include "game/screens/PopAnimation.h"

float DailyBonusController::CalcBonusRate(int numLogin) {
    // The integer division keeps the rate flat within a cycle: counts 0 to 6 give 1.0, 7 to 13
    // give 1.1, and the cap of 10 is reached at 630.
    float rate = static_cast<float>(numLogin / 7) * 0.1f + 1.0f;
    return rate > 10.0f ? 10.0f : rate;
}

int DailyBonusController::ValueOfLoginBonus(int numLogin, int index) {
    const float v =
        CalcBonusRate(numLogin) * static_cast<float>(numOfBonus[static_cast<std::size_t>(index)]);
    // The cast drops the fraction, so small amounts grow slowly: slot 1 with base 1 still gives 1
    // at rate 1.9 and first gives 2 at count 70.
    return static_cast<int>(v);
}

std::string DailyBonusController::RoundText(int numLogin, bool jp) {
    if (numLogin < 7) return "";
    const std::string r = std::to_string(numLogin / 7 + 1);
    return jp ? r + "周目" : "round " + r;
}

void DailyBonusController::ShowDailyBonusDialog() {
    DataManager* dm = DataManager::Instance;
    if (!dm) return;
    const int n = dm->NumberOfLogin();
    // A negative count means nothing is due: no reward is paid and the dialog stays closed.
    if (n < 0) return;
    AddBonus(n);
    SetItem(n);
    if (dialog) dialog->OpenDialog();
}

// Needs a live DataManager and a count of zero or more, since a negative one would give a negative
// slot index. ShowDailyBonusDialog checks both.
void DailyBonusController::AddBonus(int numLogin) {
    DataManager* dm = DataManager::Instance;
    const int slot = numLogin % kSlots;
    const int amount = ValueOfLoginBonus(numLogin, slot);
    auto redraw = [this](void (AppManager::*draw)()) {
        world()
            .tweens()
            .DelayedCall(1.5f,
                         [draw] {
                             // The balance changes at once and only the redraw waits, so
                             // AppManager is looked up again when the delay ends.
                             if (AppManager::Instance) (AppManager::Instance->*draw)();
                         })
            .SetOwner(gameObject().lifeToken());
    };
    switch (typeOfBonus[static_cast<std::size_t>(slot)]) {
        case 0:
            dm->AddCoin(amount);
            redraw(&AppManager::DrawCoinsWithAnime);
            break;
        case 1:
            dm->AddDrink(amount);
            redraw(&AppManager::DrawDrinksWithAnime);
            break;
        default:
            dm->AddGoSupoort(amount);
            break;
    }
}

void DailyBonusController::SetItem(int numLogin) {
    for (int i = 0; i < kSlots; ++i)
        if (engine::Text* t = textValues[static_cast<std::size_t>(i)])
            t->text = FormatGrouped(ValueOfLoginBonus(numLogin, i));
    // Count 9 gives s = 2: slots 0 and 1 are finished, slot 2 is current, and slots 3 to 6 are
    // normal with their stamps hidden.
    const int s = numLogin % kSlots;
    for (int i = 0; i < kSlots; ++i) {
        const auto k = static_cast<std::size_t>(i);
        engine::Image* frame = imageFrames[k];
        PopAnimation* stamp = imageChecks[k];
        if (frame) frame->color = i == s ? colorCurrent : i < s ? colorFinished : colorNormal;
        if (!stamp) continue;
        stamp->gameObject().SetActive(i <= s);
        if (i == s) {
            stamp->Replay();
        } else if (i < s) {
            stamp->JumpToEnd();
        }
    }
    if (textRound)
        textRound->text =
            RoundText(numLogin, DataManager::Instance && DataManager::Instance->IsJP());
}

void DailyBonusController::HideDailyBonusDialog() {
    if (SoundManager::Instance) SoundManager::Instance->PlaySE(SEID::ButtonBack);
    if (dialog) dialog->CloseDialog();
    if (AdsManager::Instance) AdsManager::Instance->ShowBanner();
}

void DailyBonusController::PlayLevelUpSE() {
    if (SoundManager::Instance) SoundManager::Instance->PlaySE(SEID::LevelUp);
}
