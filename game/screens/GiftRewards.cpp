// Gift rewards: at race results an interval counter, a configured chance and a coin amount that
// grows with the number of races played; in training a chance that starts at 100 % each day and
// drops with every hit.
#include "engine/DateTime.h"
#include "engine/World.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"

bool AppManager::IsHitGiftRewardAtResult() {
    DataManager* dm = DataManager::Instance;
    if (!dm || dm->adsRewardFree != 0) return false;
    iRewardIntervalCounter += 1;
    int interval = WebConf ? WebConf->GetRewardInterval() : 0;
    if (interval >= iRewardIntervalCounter) return false;
    int r = world().random().Range(0, 100);
    int ratio = WebConf ? WebConf->GetRewardRatio() : 0;
    if (r >= ratio) return false;
    iRewardIntervalCounter = 0;
    return true;
}

int AppManager::NumOfGiftRewardCoins() {
    auto [lo, hi] = WebConf ? WebConf->GetRewardCoinMinMax() : std::pair<int, int>{2000, 4000};
    if (hi < lo) std::swap(lo, hi);
    int c = world().random().Range(lo, hi + 1);
    int plays = DataManager::Instance ? DataManager::Instance->playCount : 0;
    float f = std::min(static_cast<float>(plays) * 0.001f + 1.0f, 2.0f);
    return static_cast<int>(static_cast<float>(c) * f);
}

bool AppManager::IsHitGiftRewardAdTraining() {
    DataManager* dm = DataManager::Instance;
    if (!dm) return false;
    if (engine::DayOfYear(dm->NowLocal()) != dm->DayRewardDrinkEnd) {
        dm->SetRatioRewardTraining(100);
        dm->SetDayRewardDrinkEnd();
    }
    const int r = world().random().Range(0, 100);
    if (r >= dm->RatioRewardTraining) return false;
    const int down = WebConf ? WebConf->GetRewardDownRate() : 15;
    dm->SetRatioRewardTraining(dm->RatioRewardTraining - down);
    return true;
}
