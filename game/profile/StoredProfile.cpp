/*
 * Decides what kind of profile the two stores hold and words a one-line summary of a recovered
 * one. The decision crosses two yes-or-no facts, the marker in the plain store and the presence of
 * a listed key in the secure store, which gives the four results. Both stores are only read.
 */
#include "game/profile/StoredProfile.h"

#include <cstdio>

#include "engine/Prefs.h"
#include "game/profile/DataManager.h"

namespace {

// Every sealed key a profile's saves write. The language is left out: it may be stored before
// any profile exists.
constexpr const char* kSealedProfileKeys[] = {
    DataManager::KeyUserID,
    DataManager::KeyUserPW,
    DataManager::KeyAdsFree,
    DataManager::KeyAdsRewardFree,
    DataManager::KeyCharaSelectNum,
    DataManager::KeyTrainingFrag,
    DataManager::KeyTrainingStartTime,
    DataManager::KeyTrainingTime,
    DataManager::KeyTrainingPoints,
    DataManager::KeyParameter,
    DataManager::KeyParameterMax,
    DataManager::KeyBestTime,
    DataManager::KeyTimeAttackClearData,
    DataManager::KeyCharaLockData,
    DataManager::KeyCoin,
    DataManager::KeyButtonType,
    DataManager::KeyNetVSResult,
    DataManager::KeySelectedColor,
    DataManager::KeyFlagCheat,
    DataManager::KeyDrink,
    DataManager::KeyTrainingUsedDrinks,
    DataManager::KeyGoSupport,
    DataManager::KeyTutorialMode,
    DataManager::KeyUseGoSupport,
    DataManager::KeyTrainingAlert,
    DataManager::KeyFinalLevel,
    DataManager::KeyLastLoginDate,
    DataManager::KeyLoginCombo,
    DataManager::KeyLastLaunchDatetime,
    DataManager::KeyDiscount,
    DataManager::KeyRewardDrinkEndDay,
    DataManager::KeyRatioRewardTraining,
    DataManager::KeyLastSelectedTimeRank100OrMe,
    DataManager::KeyLastSelectedWinRank100OrMe,
    DataManager::KeyLastSentBestTime,
    DataManager::KeyLastSentBestTimeFlag,
    DataManager::KeyLastSentVsWins,
    DataManager::KeyLastSentVsWinsFlag,
    DataManager::KeyBannerCountText,
    DataManager::KeyInsteCountText,
    DataManager::KeyCountAdRewardText,
    DataManager::KeyPlayerNameText,
};

// Tests whether a key is present, not what it holds, so a stored 0 still counts. One key is
// enough, and the search ends at the first one found.
bool HoldsSealedProfile(const engine::Prefs& secure) {
    for (const char* key : kSealedProfileKeys)
        if (secure.HasKey(key)) return true;
    return false;
}

}  // namespace

// A missing marker reads as 0, the same as a marker stored as 0. With the marker at 1 and no
// sealed key the result is FirstRunCutShort; with no marker but a stored coin count it is
// MarkerLost.
StoredProfile FindStoredProfile(const engine::Prefs& plain, const engine::Prefs& secure) {
    const bool marker = plain.GetInt(DataManager::KeyDataSaved, 0) != 0;
    const bool sealed = HoldsSealedProfile(secure);
    if (marker) return sealed ? StoredProfile::Saved : StoredProfile::FirstRunCutShort;
    return sealed ? StoredProfile::MarkerLost : StoredProfile::None;
}

// A best time under 1.0 is worded as "none", so 0 does not appear as a record, while 75.5 becomes
// "75.50 s". The training points are appended as their stored text.
std::string RecoveredProfileSummary(const DataManager& d) {
    char best[32];
    std::snprintf(best, sizeof best, "%.2f", static_cast<double>(d.bestTime));
    return "coins " + std::to_string(d.coin) + ", best time " +
           (d.bestTime < 1.0f ? std::string("none") : std::string(best) + " s") + ", drinks " +
           std::to_string(d.drink) + ", levels cleared " +
           std::to_string(d.NumOfTimeAttackDataCleared()) + ", characters unlocked " +
           std::to_string(d.NumberOfCharaUnlocked()) + ", XP " + d.trainingPoints;
}
