/*
 * Decides by random rolls whether the player gets a gift, and how many coins a result gift is
 * worth. The result roll waits for a configured number of calls, while the training roll lowers
 * its own chance, which is kept in the profile. The AppManager operations at the end only forward
 * here.
 */
#include "game/screens/GiftRewards.h"

#include <algorithm>
#include <utility>

#include "engine/DateTime.h"
#include "engine/World.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"

bool GiftRewards::IsHitAtResult() {
    WebConfig* WebConf = app_.WebConf;
    int& iRewardIntervalCounter = app_.iRewardIntervalCounter;
    DataManager* dm = DataManager::Instance;
    if (!dm || dm->adsRewardFree != 0) return false;
    iRewardIntervalCounter += 1;
    int interval = WebConf ? WebConf->GetRewardInterval() : 0;
    // With an interval of 3 the fourth call is the first that may roll. A missed roll keeps the
    // counter, so the next call rolls again.
    if (interval >= iRewardIntervalCounter) return false;
    int r = app_.world().random().Range(0, 100);
    // Without a configuration the ratio is 0 and nothing hits.
    int ratio = WebConf ? WebConf->GetRewardRatio() : 0;
    if (r >= ratio) return false;
    iRewardIntervalCounter = 0;
    return true;
}

int GiftRewards::NumOfCoins() {
    WebConfig* WebConf = app_.WebConf;
    auto [lo, hi] = WebConf ? WebConf->GetRewardCoinMinMax() : std::pair<int, int>{2000, 4000};
    if (hi < lo) std::swap(lo, hi);
    int c = app_.world().random().Range(lo, hi + 1);
    int plays = DataManager::Instance ? DataManager::Instance->playCount : 0;
    // 500 plays give a factor of 1.5, so 3000 coins become 4500; from 1000 plays on the factor
    // stays at 2.
    float f = std::min(static_cast<float>(plays) * 0.001f + 1.0f, 2.0f);
    return static_cast<int>(static_cast<float>(c) * f);
}

bool GiftRewards::IsHitAdTraining() {
    WebConfig* WebConf = app_.WebConf;
    DataManager* dm = DataManager::Instance;
    if (!dm) return false;
    // The day is marked together with the reset, or the next call would restore 100 and undo the
    // drops.
    if (engine::DayOfYear(dm->NowLocal()) != dm->DayRewardDrinkEnd) {
        dm->SetRatioRewardTraining(100);
        dm->SetDayRewardDrinkEnd();
    }
    const int r = app_.world().random().Range(0, 100);
    if (r >= dm->RatioRewardTraining) return false;
    const int down = WebConf ? WebConf->GetRewardDownRate() : 15;
    dm->SetRatioRewardTraining(dm->RatioRewardTraining - down);
    return true;
}

bool AppManager::IsHitGiftRewardAtResult() {
    return giftRewards.IsHitAtResult();
}
int AppManager::NumOfGiftRewardCoins() {
    return giftRewards.NumOfCoins();
}
bool AppManager::IsHitGiftRewardAdTraining() {
    return giftRewards.IsHitAdTraining();
}
