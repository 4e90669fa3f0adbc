/*
 * Holds the one list that ties each stored key to a DataManager field and to the rules for reading
 * and saving it, and finds a row by its key. Rows are filled by position, so the member order of
 * ProfileEntry decides what each value means, and values left off the end take the defaults
 * declared there. List values go through a helper that adds a fallback text and a shape check.
 */
#include "game/profile/ProfileTable.h"

#include <cstring>
#include <stdexcept>

#include "game/profile/DataManager.h"
#include "game/profile/ProfileCodec.h"

namespace profile {

namespace {

// Shared by the training points, the character locks and the discount flags, so a new length here
// changes what all three accept.
bool ValidFlat16(const std::string& s) {
    return IsIntList(s, 16);
}
bool ValidLadder(const std::string& s) {
    return IsIntList(s, 6);
}
bool ValidVs(const std::string& s) {
    return IsIntList(s, 2);
}
bool ValidTable(const std::string& s) {
    return IsIntTable(s, 16, 4);
}
// Counts the parts between the bars and does not look at what a part holds.
bool ValidColors(const std::string& s) {
    return Split(s, '|').size() == 8;
}

using D = DataManager;
constexpr Store P = Store::Plain;
constexpr Store S = Store::Secure;
constexpr Flush Now = Flush::AtOnce;
constexpr Flush Later = Flush::WithNextSave;

// Fixes what the list rows have in common: the secure store, loading by the table and an unused
// integer default of 0. A row supplies the rest, including the text that replaces a missing or
// damaged list.
ProfileEntry List(const char* key, std::string D::*field, Flush flush, bool full,
                  const char* fallback, bool (*valid)(const std::string&)) {
    return {key, S, field, flush, full, true, 0, FlagRead::NonZero, fallback, valid};
}

}  // namespace

// Built on the first call and constant afterwards, so references to its rows stay good. The type
// of each member pointer picks the alternative of FieldRef, so a field's declared type decides how
// its row is held. The seventh value is the integer default: the training reward ratio reads as
// 100 when missing, a row without one as 0. Because values go by position, the two sent-flag rows
// must spell out that 0 before they can give IsOne.
const std::vector<ProfileEntry>& ProfileTable() {
    // key, store, field, own save, in the full save, read by the table, missing reads as
    static const std::vector<ProfileEntry> table = {
        {D::KeySEOff, P, &D::seOff, Now, true, true},
        {D::KeyBGMOff, P, &D::bgmOff, Now, true, true},
        {D::KeyPlayCount, P, &D::playCount, Now, true, true},
        {D::KeyInterstitialCount, P, &D::showInterstitialCount, Later, true, true},
        // The language falls back on the system's, read by hand.
        {D::KeySelectedLanguage, S, &D::SelectedLanguage, Later, true, false},
        {D::KeyUserID, S, &D::UserID, Later, true, true},
        {D::KeyUserPW, S, &D::userPW, Later, true, true},
        {D::KeyAdsFree, S, &D::adsFree, Now, true, true},
        {D::KeyAdsRewardFree, S, &D::adsRewardFree, Later, true, true},
        {D::KeyTrainingFrag, S, &D::trainingFlag, Later, true, true},
        {D::KeyTrainingTime, S, &D::trainingTime, Later, false, true},
        List(D::KeyTrainingPoints, &D::trainingPoints, Now, true, D::kNewTrainingPoints,
             ValidFlat16),
        List(D::KeyParameter, &D::parameter, Now, true, D::kNewParameter, ValidTable),
        List(D::KeyParameterMax, &D::parameterMax, Now, true, D::kNewParameterMax, ValidTable),
        {D::KeyBestTime, S, &D::bestTime, Now, true, true},
        List(D::KeyTimeAttackClearData, &D::timeAttackClearData, Now, true,
             D::kNewTimeAttackClearData, ValidLadder),
        List(D::KeyCharaLockData, &D::charaLockData, Now, true, D::kNewCharaLockData, ValidFlat16),
        {D::KeyCoin, S, &D::coin, Now, true, true},
        {D::KeyCharaSelectNum, S, &D::charaSelectNum, Later, true, true},
        {D::KeyButtonType, S, &D::buttonType, Later, true, true},
        List(D::KeyNetVSResult, &D::netVSResult, Now, true, D::kNewNetVSResult, ValidVs),
        List(D::KeySelectedColor, &D::selectedColor, Later, true, D::kNewSelectedColor,
             ValidColors),
        {D::KeyDrink, S, &D::drink, Now, true, true},
        {D::KeyTrainingUsedDrinks, S, &D::usedDrinks, Now, true, true},
        {D::KeyGoSupport, S, &D::goSupports, Now, true, true},
        {D::KeyTutorialMode, S, &D::tutorialMode, Now, true, true, 1},
        {D::KeyUseGoSupport, S, &D::useGoSupportSetting, Later, true, true},
        {D::KeyLastLoginDate, S, &D::sLastLoginDateYYYYMMDD, Now, true, true},
        {D::KeyLoginCombo, S, &D::comboLogin, Now, true, true},
        {D::KeyTrainingAlert, S, &D::isOnTrainingAlert, Later, true, true},
        {D::KeyFinalLevel, S, &D::finalLevelFlag, Later, true, true},
        {D::KeyBannerCountText, S, &D::BannerCount, Later, false, true},
        {D::KeyInsteCountText, S, &D::InsteCount, Later, false, true},
        {D::KeyCountAdRewardText, S, &D::CountAdReward, Later, false, true},
        List(D::KeyDiscount, &D::discountFlagStr, Now, false, D::kNewDiscount, ValidFlat16),
        {D::KeyFlagCheat, S, &D::flagCheat, Now, false, true},
        {D::KeyRewardDrinkEndDay, S, &D::DayRewardDrinkEnd, Now, false, true},
        {D::KeyRatioRewardTraining, S, &D::RatioRewardTraining, Now, false, true, 100},
        {D::KeyLastSelectedTimeRank100OrMe, S, &D::LastSelectedTimeRanking100orMe, Now, false, true,
         1},
        {D::KeyLastSelectedWinRank100OrMe, S, &D::LastSelectedWinRanking100orMe, Now, false, true,
         1},
        {D::KeyLastSentBestTime, S, &D::LastSentBestTime, Now, false, true},
        {D::KeyLastSentBestTimeFlag, S, &D::LastSentBestTimeFlag, Now, false, true, 0,
         FlagRead::IsOne},
        {D::KeyLastSentVsWins, S, &D::LastSentVsWins, Now, false, true},
        {D::KeyLastSentVsWinsFlag, S, &D::LastSentVsWinsFlag, Now, false, true, 0, FlagRead::IsOne},
    };
    return table;
}

// Compares the text of the keys, not their addresses, so `key` must not be null. The first match
// wins if a key is listed twice. A key without a row throws, so a newly saved key needs its row
// first.
const ProfileEntry& ProfileEntryFor(const char* key) {
    for (const ProfileEntry& e : ProfileTable())
        if (std::strcmp(e.key, key) == 0) return e;
    throw std::logic_error(std::string("no profile entry for ") + key);
}

}  // namespace profile
