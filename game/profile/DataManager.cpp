#include "game/profile/DataManager.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/DateTime.h"
#include "engine/Device.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "game/app/AppManager.h"
#include "game/profile/ProfileCodec.h"
#include "game/profile/StoredProfile.h"
#include "game/server/WebRequestManager.h"

using namespace profile;

DataManager* DataManager::Instance = nullptr;

namespace {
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
bool ValidColors(const std::string& s) {
    return Split(s, '|').size() == 8;
}

std::string FloatText(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
}
}  // namespace

engine::Prefs& DataManager::Plain() const {
    return world().plainPrefs();
}
engine::Prefs& DataManager::Secure() const {
    return world().securePrefs();
}
std::int64_t DataManager::NowLocal() const {
    return world().clock().LocalNowTicks();
}

void DataManager::Awake() {
    if (Instance && Instance != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(&gameObject());
    LoadData();
}

void DataManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

// ---------------------------------------------------------------- loading

int DataManager::LanguageByStoreOrSystem() const {
    if (Secure().HasKey(KeySelectedLanguage)) return Secure().GetInt(KeySelectedLanguage, 0);
    return world().device().systemLanguage() == engine::SystemLanguage::Japanese ? 1 : 0;
}

void DataManager::LoadData() {
    // Both stores decide (game/profile/StoredProfile.h): a lost marker never resets a profile.
    switch (FindStoredProfile(Plain(), Secure())) {
        case StoredProfile::None:
            LoadNewProfile();
            break;
        case StoredProfile::Saved:
            LoadExistingProfile();
            break;
        case StoredProfile::MarkerLost:
            LoadExistingProfile();
            SaveNonCryptoData();
            Plain().SetInt(KeyDataSaved, 1);
            Plain().Save();
            world().log().Warn(
                "profile: settings.db had lost the profile's marker; profile.db holds the profile "
                "and it is kept (" +
                RecoveredProfileSummary(*this) +
                "); sound settings and play counts start from their defaults");
            break;
        case StoredProfile::FirstRunCutShort:
            world().log().Warn(
                "profile: profile.db holds no profile although settings.db says one was saved; "
                "writing a new profile (sound settings and play counts kept)");
            LoadNewProfile(true);
            break;
    }
}

void DataManager::LoadNewProfile(bool keepPlainValues) {
    Log("New Data");
    flagCheat = false;
    SelectedLanguage = LanguageByStoreOrSystem();
    if (keepPlainValues) {
        seOff = Plain().GetInt(KeySEOff, 0);
        bgmOff = Plain().GetInt(KeyBGMOff, 0);
        playCount = Plain().GetInt(KeyPlayCount, 0);
        showInterstitialCount = Plain().GetInt(KeyInterstitialCount, 0);
    } else {
        seOff = bgmOff = playCount = showInterstitialCount = 0;
    }
    UserID.clear();
    userPW.clear();
    adsFree = adsRewardFree = 0;
    BannerCount = InsteCount = CountAdReward = 0;
    charaSelectNum = 0;
    trainingFlag = false;
    trainingStartTime = 0;
    trainingTime = 0;
    trainingPoints = kNewTrainingPoints;
    parameter = kNewParameter;
    parameterMax = kNewParameterMax;
    bestTime = 0;
    timeAttackClearData = kNewTimeAttackClearData;
    charaLockData = kNewCharaLockData;
    coin = 0;
    buttonType = 1;
    netVSResult = kNewNetVSResult;
    selectedColor = kNewSelectedColor;
    drink = usedDrinks = goSupports = 0;
    tutorialMode = 1;
    useGoSupportSetting = true;
    isOnTrainingAlert = false;
    finalLevelFlag = 0;
    sLastLoginDateYYYYMMDD = "0";
    comboLogin = 0;
    datetimeLastLaunch = NowLocal();
    discountFlagStr = kNewDiscount;
    DayRewardDrinkEnd = 0;
    RatioRewardTraining = 100;
    LastSelectedTimeRanking100orMe = LastSelectedWinRanking100orMe = 1;
    LastSentBestTime = 0;
    LastSentBestTimeFlag = false;
    LastSentVsWins = 0;
    LastSentVsWinsFlag = false;
    SaveDataAll();
    SaveLastLaunchDatetime();
    CheckCheat();
}

std::string DataManager::LoadList(const char* key, const char* fallback,
                                  bool valid(const std::string&), bool writtenAtFirstSave) {
    // A list only its own rule writes is missing until then, and its default is the full list.
    if (!writtenAtFirstSave && !Secure().HasKey(key)) return fallback;
    std::string v = Secure().GetString(key, "");
    if (valid(v)) return v;
    // A missing or damaged list would leave the game unplayable (no character, no level); the
    // new-profile value is the one sound reading.
    Log(std::string("profile value ") + key + " unreadable; using its first-launch value");
    return fallback;
}

void DataManager::LoadExistingProfile() {
    engine::Prefs& s = Secure();
    engine::Prefs& p = Plain();
    SelectedLanguage = LanguageByStoreOrSystem();
    seOff = p.GetInt(KeySEOff, 0);
    bgmOff = p.GetInt(KeyBGMOff, 0);
    playCount = p.GetInt(KeyPlayCount, 0);
    UserID = s.GetString(KeyUserID, "");
    userPW = s.GetString(KeyUserPW, "");
    adsFree = s.GetInt(KeyAdsFree, 0);
    adsRewardFree = s.GetInt(KeyAdsRewardFree, 0);
    showInterstitialCount = p.GetInt(KeyInterstitialCount, 0);

    trainingFlag = s.GetInt(KeyTrainingFrag, 0) != 0;
    {
        std::int64_t t = 0;
        if (!engine::ParseDateTime(s.GetString(KeyTrainingStartTime, ""), t)) {
            // The load moment, at the text's whole-second precision.
            engine::ParseDateTime(engine::FormatDateTime(NowLocal()), t);
        }
        trainingStartTime = t;
    }
    trainingTime = s.GetInt(KeyTrainingTime, 0);
    trainingPoints = LoadList(KeyTrainingPoints, kNewTrainingPoints, ValidFlat16);
    parameter = LoadList(KeyParameter, kNewParameter, ValidTable);
    parameterMax = LoadList(KeyParameterMax, kNewParameterMax, ValidTable);
    bestTime = s.GetFloat(KeyBestTime, 0.0f);
    timeAttackClearData = LoadList(KeyTimeAttackClearData, kNewTimeAttackClearData, ValidLadder);
    charaLockData = LoadList(KeyCharaLockData, kNewCharaLockData, ValidFlat16);
    coin = s.GetInt(KeyCoin, 0);
    charaSelectNum = s.GetInt(KeyCharaSelectNum, 0);
    if (charaSelectNum < 0 || charaSelectNum > 15) charaSelectNum = 0;
    buttonType = s.GetInt(KeyButtonType, 0);
    netVSResult = LoadList(KeyNetVSResult, kNewNetVSResult, ValidVs);
    selectedColor = LoadList(KeySelectedColor, kNewSelectedColor, ValidColors);
    drink = s.GetInt(KeyDrink, 0);
    usedDrinks = s.GetInt(KeyTrainingUsedDrinks, 0);
    goSupports = s.GetInt(KeyGoSupport, 0);
    tutorialMode = s.GetInt(KeyTutorialMode, 1);
    useGoSupportSetting = s.GetInt(KeyUseGoSupport, 0) != 0;
    sLastLoginDateYYYYMMDD = s.GetString(KeyLastLoginDate, "");
    comboLogin = s.GetInt(KeyLoginCombo, 0);
    isOnTrainingAlert = s.GetInt(KeyTrainingAlert, 0) != 0;
    finalLevelFlag = s.GetInt(KeyFinalLevel, 0);
    BannerCount = s.GetInt(KeyBannerCountText, 0);
    InsteCount = s.GetInt(KeyInsteCountText, 0);
    CountAdReward = s.GetInt(KeyCountAdRewardText, 0);
    discountFlagStr = LoadList(KeyDiscount, kNewDiscount, ValidFlat16, false);

    std::string launch = s.GetString(KeyLastLaunchDatetime, "");
    std::int64_t bin = 0, utc = 0;
    auto [ptr, ec] = std::from_chars(launch.data(), launch.data() + launch.size(), bin);
    if (launch.empty()) {
        SaveLastLaunchDatetime();
    } else if (ec != std::errc() || ptr != launch.data() + launch.size() ||
               !DecodeLocalBinary(bin, utc)) {
        Log("profile value " + std::string(KeyLastLaunchDatetime) +
            " unreadable; taking now as the last launch");
        SaveLastLaunchDatetime();
    } else {
        datetimeLastLaunch = world().clock().UtcToLocal(utc);
    }

    flagCheat = s.GetInt(KeyFlagCheat, 0) != 0;
    DayRewardDrinkEnd = s.GetInt(KeyRewardDrinkEndDay, 0);
    RatioRewardTraining = s.GetInt(KeyRatioRewardTraining, 100);
    LastSelectedTimeRanking100orMe = s.GetInt(KeyLastSelectedTimeRank100OrMe, 1);
    LastSelectedWinRanking100orMe = s.GetInt(KeyLastSelectedWinRank100OrMe, 1);
    LastSentBestTime = s.GetFloat(KeyLastSentBestTime, 0.0f);
    LastSentBestTimeFlag = s.GetInt(KeyLastSentBestTimeFlag, 0) == 1;
    LastSentVsWins = s.GetInt(KeyLastSentVsWins, 0);
    LastSentVsWinsFlag = s.GetInt(KeyLastSentVsWinsFlag, 0) == 1;

    CheckCheat();
    SaveLastLaunchDatetime();
}

// ---------------------------------------------------------------- saving

void DataManager::SaveDataAll() {
    // The marker goes last, once the sealed values are committed: a kill in between leaves sealed
    // values without a marker, which the next load takes as the existing profile it is.
    engine::Prefs& s = Secure();
    s.SetInt(KeySelectedLanguage, SelectedLanguage);
    s.SetString(KeyUserID, UserID);
    s.SetString(KeyUserPW, userPW);
    s.SetInt(KeyAdsFree, adsFree);
    s.SetInt(KeyAdsRewardFree, adsRewardFree);
    s.SetString(KeyParameter, parameter);
    s.SetString(KeyParameterMax, parameterMax);
    s.SetInt(KeyCharaSelectNum, charaSelectNum);
    s.SetInt(KeyTrainingFrag, trainingFlag ? 1 : 0);
    s.SetString(KeyTrainingPoints, trainingPoints);
    s.SetFloat(KeyBestTime, bestTime);
    s.SetString(KeyTimeAttackClearData, timeAttackClearData);
    s.SetString(KeyCharaLockData, charaLockData);
    s.SetInt(KeyCoin, coin);
    s.SetInt(KeyButtonType, buttonType);
    s.SetString(KeyNetVSResult, netVSResult);
    s.SetString(KeySelectedColor, selectedColor);
    s.SetInt(KeyTutorialMode, tutorialMode);
    s.SetInt(KeyDrink, drink);
    s.SetInt(KeyTrainingUsedDrinks, usedDrinks);
    s.SetInt(KeyGoSupport, goSupports);
    s.SetInt(KeyUseGoSupport, useGoSupportSetting ? 1 : 0);
    s.SetString(KeyLastLoginDate, sLastLoginDateYYYYMMDD);
    s.SetInt(KeyLoginCombo, comboLogin);
    s.SetInt(KeyTrainingAlert, isOnTrainingAlert ? 1 : 0);
    datetimeLastLaunch = NowLocal();
    s.SetString(KeyLastLaunchDatetime,
                std::to_string(EncodeLocalBinary(world().clock().LocalToUtc(datetimeLastLaunch))));
    s.SetInt(KeyFinalLevel, finalLevelFlag);
    s.Save();
    Plain().SetInt(KeyDataSaved, 1);
    SaveNonCryptoData();
}

void DataManager::SaveNonCryptoData() {
    engine::Prefs& p = Plain();
    p.SetInt(KeySEOff, seOff);
    p.SetInt(KeyBGMOff, bgmOff);
    p.SetInt(KeyPlayCount, playCount);
    p.SetInt(KeyInterstitialCount, showInterstitialCount);
    p.Save();
}

void DataManager::SaveCoin() {
    Secure().SetInt(KeyCoin, coin);
    Secure().Save();
}
void DataManager::SaveDrink() {
    Secure().SetInt(KeyDrink, drink);
    Secure().SetInt(KeyTrainingUsedDrinks, usedDrinks);
    Secure().Save();
}
void DataManager::SaveGoSupport() {
    Secure().SetInt(KeyGoSupport, goSupports);
    Secure().Save();
}
void DataManager::SaveCharaLockData() {
    Secure().SetString(KeyCharaLockData, charaLockData);
    Secure().Save();
}
void DataManager::SaveTimeAttackClearData() {
    Secure().SetString(KeyTimeAttackClearData, timeAttackClearData);
    Secure().Save();
}
void DataManager::SaveFinalLevelFlag() {
    Secure().SetInt(KeyFinalLevel, finalLevelFlag);
}
void DataManager::SaveBestTime() {
    Secure().SetFloat(KeyBestTime, bestTime);
    Secure().Save();
}
void DataManager::SaveTrainingPoints() {
    Secure().SetString(KeyTrainingPoints, trainingPoints);
    Secure().Save();
}
void DataManager::SaveCharaSelectNum() {
    Secure().SetInt(KeyCharaSelectNum, charaSelectNum);
}
void DataManager::SaveTrainingFlag() {
    Secure().SetInt(KeyTrainingFrag, trainingFlag ? 1 : 0);
}
void DataManager::SaveParameters() {
    Secure().SetString(KeyParameter, parameter);
    Secure().SetString(KeyParameterMax, parameterMax);
    Secure().Save();
}
void DataManager::SaveNetVSResult() {
    Secure().SetString(KeyNetVSResult, netVSResult);
    Secure().Save();
}
void DataManager::SaveSelectedColor() {
    Secure().SetString(KeySelectedColor, selectedColor);
}
void DataManager::SaveButtoType() {
    Secure().SetInt(KeyButtonType, buttonType);
}
void DataManager::SaveTutorialMode() {
    Secure().SetInt(KeyTutorialMode, tutorialMode);
    Secure().Save();
}
void DataManager::SaveUseGoSupportSetting() {
    Secure().SetInt(KeyUseGoSupport, useGoSupportSetting ? 1 : 0);
}
void DataManager::SaveLastLogin() {
    Secure().SetString(KeyLastLoginDate, sLastLoginDateYYYYMMDD);
    Secure().SetInt(KeyLoginCombo, comboLogin);
    Secure().Save();
}
void DataManager::SaveLastLaunchDatetime() {
    datetimeLastLaunch = NowLocal();
    Secure().SetString(
        KeyLastLaunchDatetime,
        std::to_string(EncodeLocalBinary(world().clock().LocalToUtc(datetimeLastLaunch))));
    Secure().Save();
}
void DataManager::SaveUserIDPWCrypto() {
    Secure().SetString(KeyUserID, UserID);
    Secure().SetString(KeyUserPW, userPW);
}
void DataManager::SaveAdsFreeFlag() {
    Secure().SetInt(KeyAdsFree, adsFree);
    Secure().Save();
}
void DataManager::SaveAdsRewardFreeFlag() {
    Secure().SetInt(KeyAdsRewardFree, adsRewardFree);
}

void DataManager::SetUserIDPW(const std::string& id, const std::string& pw) {
    UserID = id;
    userPW = pw;
    SaveUserIDPWCrypto();
}

void DataManager::SetSelectedLanguage(int val) {
    SelectedLanguage = val;
    Secure().SetInt(KeySelectedLanguage, val);
}

// ---------------------------------------------------------------- clock checks

void DataManager::CheckCheat() {
    std::int64_t release = 0;
    engine::ParseDateTime(releaseDate, release);
    const std::int64_t now = NowLocal();
    if (release > now) {
        Log("Cheat !! releaseDate");
        SetFlagCheatAndSave(true);
        return;
    }
    Log("Cheat Check Ok");
    if (datetimeLastLaunch > now + engine::kTicksPerSecond) {
        Log("datetimeLastLaunch Cheat !! ");
        SetFlagCheatAndSave(true);
    } else {
        Log("datetimeLastLaunch Cheat Check Ok");
    }
}

void DataManager::SetFlagCheatAndSave(bool isSave) {
    flagCheat = true;
    if (isSave) {
        Secure().SetInt(KeyFlagCheat, 1);
        Secure().Save();
    }
}

void DataManager::SetFlagCheatCancelAndSave() {
    flagCheat = false;
    Secure().SetInt(KeyFlagCheat, 0);
    Secure().Save();
}

// ---------------------------------------------------------------- tables

std::string DataManager::GetCharaParameterString(int n) const {
    return GroupString(parameter, static_cast<std::size_t>(n));
}
int DataManager::GetCharaParameter(int c, ParameterType t) const {
    return TableInt(parameter, static_cast<std::size_t>(c), static_cast<std::size_t>(t));
}
std::string DataManager::GetCharaParameterMaxString(int n) const {
    return GroupString(parameterMax, static_cast<std::size_t>(n));
}
int DataManager::GetCharaParameterMax(int c, ParameterType t) const {
    return TableInt(parameterMax, static_cast<std::size_t>(c), static_cast<std::size_t>(t));
}
void DataManager::SetCharaParameter(int c, ParameterType t, int num) {
    parameter =
        ReplaceTableInt(parameter, static_cast<std::size_t>(c), static_cast<std::size_t>(t), num);
    Log(parameter);
    SaveParameters();
}

std::string DataManager::GetColorDataString(int playerNum) const {
    auto parts = Split(selectedColor, '|');
    std::size_t i = static_cast<std::size_t>(playerNum - 8);
    return playerNum >= 8 && i < parts.size() ? parts[i] : std::string();
}

void DataManager::SetColorString(int playerNum, const std::string& colorData) {
    if (playerNum < 8 || playerNum > 15) return;
    // A stored string short of its eight entries (a lost key reads as "") is filled up from
    // the new profile's entries first, so the edit is kept instead of dropped.
    auto entries = selectedColor.empty() ? std::vector<std::string>{} : Split(selectedColor, '|');
    const auto defaults = Split(kNewSelectedColor, '|');
    for (std::size_t i = entries.size(); i < defaults.size(); ++i) entries.push_back(defaults[i]);
    entries[static_cast<std::size_t>(playerNum - 8)] = colorData;
    selectedColor = Join(entries, '|');
    SaveSelectedColor();
}

// ---------------------------------------------------------------- currencies

void DataManager::AddCoin(int n) {
    coin += n;
    SaveCoin();
}

void DataManager::UseCoin(int n) {
    coin -= n;
    if (coin < 0) {
        Log("Error ?");
        coin = 0;
    }
    SaveCoin();
}

void DataManager::AddDrink(int n) {
    drink += n;
    SaveDrink();
}

void DataManager::UseDrink() {
    drink -= 1;
    if (drink < 0) {
        Log("Use Drink Error?");
        drink = 0;
    } else {
        usedDrinks += 1;
    }
    SaveDrink();
}

void DataManager::AddGoSupoort(int n) {
    goSupports += n;
    SaveGoSupport();
}

void DataManager::UseGoSupport() {
    goSupports -= 1;
    if (goSupports < 0) {
        Log("Use GoSupport Error?");
        goSupports = 0;
        useGoSupportSetting = false;
        SaveUseGoSupportSetting();
    }
    SaveGoSupport();
}

void DataManager::SetGoSupportSetting(bool isOn) {
    useGoSupportSetting = isOn;
    SaveUseGoSupportSetting();
}

// ---------------------------------------------------------------- characters

int DataManager::GetCharaPrice(int n) const {
    return ElementInt(charaPriceData, static_cast<std::size_t>(n));
}
int DataManager::GetCharCustomType(int n) const {
    return ElementInt(charaCustom, static_cast<std::size_t>(n));
}
int DataManager::GetXpFor1Pt(int n) const {
    return ElementInt(xpPtTable, static_cast<std::size_t>(n));
}

void DataManager::UnlockCharaLockData(int n) {
    charaLockData = ReplaceElement(charaLockData, static_cast<std::size_t>(n), "1");
    SaveCharaLockData();
}

bool DataManager::CheckCharaDataLock(int n) const {
    return ElementInt(charaLockData, static_cast<std::size_t>(n)) == 0;
}

int DataManager::NumberOfCharaUnlocked() const {
    return CountEqual(charaLockData, "1");
}

void DataManager::SetCharaSelectNum(int n) {
    charaSelectNum = n;
    SaveCharaSelectNum();
}

int DataManager::GetDiscountValue(int n) const {
    return ElementInt(discountFlagStr, static_cast<std::size_t>(n));
}

void DataManager::SetDiscountValue(int n, int val) {
    discountFlagStr = ReplaceElementInt(discountFlagStr, static_cast<std::size_t>(n), val);
    Secure().SetString(KeyDiscount, discountFlagStr);
    Secure().Save();
}

// ---------------------------------------------------------------- ladder

int DataManager::GetTimeAttackDataClearNum(int num) const {
    auto parts = Split(timeAttackClearData, ',');
    if (num >= 0 && static_cast<std::size_t>(num) < parts.size())
        return ElementInt(timeAttackClearData, static_cast<std::size_t>(num));
    return finalLevelFlag;
}

void DataManager::SetTimeAttackDataClear(int num) {
    auto parts = Split(timeAttackClearData, ',');
    if (num >= 0 && static_cast<std::size_t>(num) < parts.size()) {
        parts[static_cast<std::size_t>(num)] = "2";
        std::size_t next = static_cast<std::size_t>(num) + 1;
        if (next < parts.size() && parts[next] == "0") parts[next] = "1";
        timeAttackClearData = Join(parts, ',');
        SaveTimeAttackClearData();
    } else {
        finalLevelFlag = 2;
        SaveFinalLevelFlag();
    }
}

void DataManager::CheckAllLevelClearedAndSetOpenFinalLevel() {
    if (timeAttackClearData.empty()) return;
    auto parts = Split(timeAttackClearData, ',');
    for (auto& p : parts)
        if (p != "2") return;
    if (finalLevelFlag == 0) {
        finalLevelFlag = 1;
        SaveFinalLevelFlag();
    }
}

int DataManager::NumOfTimeAttackDataCleared() const {
    Log("kkkkkkkkkkkkkkkkk timeAttackClearData:" + timeAttackClearData);
    int n = 0;
    for (auto& p : Split(timeAttackClearData, ',')) {
        int v = 0;
        if (ParseInt(p, v) && v == 2) ++n;
    }
    return n;
}

void DataManager::SetFinalLevelCleared() {
    finalLevelFlag = 2;
    SaveFinalLevelFlag();
}

// ---------------------------------------------------------------- records

bool DataManager::CheckBestTime(float time) const {
    if (bestTime < 1.0f) return true;
    Log("bestTime:" + FloatText(bestTime) + " now:" + FloatText(time));
    return bestTime > time;
}

void DataManager::SetBestTime(float time) {
    bestTime = time;
    SaveBestTime();
}

void DataManager::SetLastSentBestTime(float btime) {
    LastSentBestTime = btime;
    LastSentBestTimeFlag = false;
    Secure().SetFloat(KeyLastSentBestTime, LastSentBestTime);
    Secure().SetInt(KeyLastSentBestTimeFlag, 0);
    Secure().Save();
}

void DataManager::SetLastSentBestTimeFlagOK() {
    LastSentBestTimeFlag = true;
    Secure().SetInt(KeyLastSentBestTimeFlag, 1);
    Secure().Save();
}

void DataManager::SetLastSentVsWins(int wins) {
    LastSentVsWins = wins;
    LastSentVsWinsFlag = false;
    Secure().SetInt(KeyLastSentVsWins, wins);
    Secure().SetInt(KeyLastSentVsWinsFlag, 0);
    Secure().Save();
}

void DataManager::SetLastSentVsWinsFlagOK() {
    LastSentVsWinsFlag = true;
    Secure().SetInt(KeyLastSentVsWinsFlag, 1);
    Secure().Save();
}

void DataManager::SetNetVSResult(int n) {
    netVSResult = ReplaceElementInt(netVSResult, 0, ElementInt(netVSResult, 0) + 1);
    if (n == 1) netVSResult = ReplaceElementInt(netVSResult, 1, ElementInt(netVSResult, 1) + 1);
    SaveNetVSResult();
}

int DataManager::GetNetVSCount() const {
    return ElementInt(netVSResult, 0);
}
int DataManager::GetNetVSWinCount() const {
    return ElementInt(netVSResult, 1);
}

// ---------------------------------------------------------------- training

void DataManager::AddTrainingPoints(int c, int point) {
    std::size_t i = static_cast<std::size_t>(c);
    trainingPoints = ReplaceElementInt(trainingPoints, i, ElementInt(trainingPoints, i) + point);
    SaveTrainingPoints();
}

int DataManager::GetTrainingPoints(int c) const {
    return ElementInt(trainingPoints, static_cast<std::size_t>(c));
}

int DataManager::AffordablePoints(int c) const {
    int per = GetXpFor1Pt(c);
    return per == 0 ? 0 : GetTrainingPoints(c) / per;
}

void DataManager::AddTrainingPointsUsingDrink20(int charNum) {
    AddTrainingPoints(charNum, 30000);
    drink -= 20;
    if (drink < 0) {
        Log("Use Drink Error?");
        drink = 0;
    }
    SaveDrink();
    if (AppManager::Instance) AppManager::Instance->SendDrinkLog(20);
}

void DataManager::SetTrainingFlag(bool b) {
    trainingFlag = b;
    SaveTrainingFlag();
}

void DataManager::SetTrainingStart(int m) {
    std::int64_t t = 0;
    std::string text = engine::FormatDateTime(NowLocal());
    engine::ParseDateTime(text, t);
    trainingStartTime = t;
    Secure().SetString(KeyTrainingStartTime, text);
    Log("TrainingStartTime : " + text);
    trainingTime = m;
    Secure().SetInt(KeyTrainingTime, m);
    Log("TrainingTime : " + std::to_string(m));
    usedDrinks = 0;
    Secure().SetInt(KeyTrainingUsedDrinks, 0);
    Secure().Save();
}

void DataManager::SetTrainingAlertAndSave(bool b) {
    isOnTrainingAlert = b;
    Secure().SetInt(KeyTrainingAlert, b ? 1 : 0);
}

// ---------------------------------------------------------------- login days

int DataManager::NumberOfLogin() {
    int y = 0, l = 0;
    ParseInt(engine::FormatYYYYMMDD(NowLocal() - engine::kTicksPerDay), y);
    if (!ParseInt(sLastLoginDateYYYYMMDD, l)) l = 0;
    if (y != 0 && l != 0) {
        if (l > y) return -1;
        SetLastLoginDateAndSave(comboLogin + 1);
        return comboLogin;
    }
    SetLastLoginDateAndSave(0);
    return 0;
}

void DataManager::SetLastLoginDateAndSave(int combo) {
    sLastLoginDateYYYYMMDD = engine::FormatYYYYMMDD(NowLocal());
    comboLogin = combo;
    Log("LastLoginDate:" + sLastLoginDateYYYYMMDD + " combo:" + std::to_string(combo));
    SaveLastLogin();
}

// ---------------------------------------------------------------- settings and counters

void DataManager::SetSE(bool isOn) {
    seOff = isOn ? 0 : 1;
    SaveNonCryptoData();
}

void DataManager::SetBGM(bool isOn) {
    bgmOff = isOn ? 0 : 1;
    SaveNonCryptoData();
}

void DataManager::SetButtonType(int n) {
    buttonType = n;
    SaveButtoType();
}

void DataManager::SetAdsFree(bool onAds) {
    adsFree = onAds ? 0 : 1;
    SaveAdsFreeFlag();
}

void DataManager::SetAdsRewardFree(bool onAds) {
    adsRewardFree = onAds ? 0 : 1;
    SaveAdsRewardFreeFlag();
}

bool DataManager::CheckAdsRewardFreeFlag() const {
    Log("CheckAdsRewardFreeFlag:" + std::to_string(adsRewardFree));
    return adsRewardFree != 0;
}

void DataManager::CountUpPlayCount() {
    playCount += 1;
    SaveNonCryptoData();
}

void DataManager::AddInterstitialCount() {
    showInterstitialCount += 1;
    Plain().SetInt(KeyInterstitialCount, showInterstitialCount);
}

void DataManager::SetBannerCount(int cnt) {
    BannerCount = cnt;
    Secure().SetInt(KeyBannerCountText, cnt);
}
void DataManager::SetInsteCount(int cnt) {
    InsteCount = cnt;
    Secure().SetInt(KeyInsteCountText, cnt);
}
void DataManager::SetRewardCount(int cnt) {
    CountAdReward = cnt;
    Secure().SetInt(KeyCountAdRewardText, cnt);
}

void DataManager::SetRatioRewardTraining(int n) {
    RatioRewardTraining = n;
    Secure().SetInt(KeyRatioRewardTraining, n);
    Secure().Save();
}

void DataManager::SetDayRewardDrinkEnd() {
    DayRewardDrinkEnd = engine::DayOfYear(NowLocal());
    Secure().SetInt(KeyRewardDrinkEndDay, DayRewardDrinkEnd);
    Secure().Save();
}

void DataManager::NextTutorial() {
    tutorialMode += 1;
    SaveTutorialMode();
}

// ---------------------------------------------------------------- name and rank

std::string DataManager::DummyUserName(int uid) {
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::int64_t rest = uid < 0 ? 0 : uid;
    std::string eight;
    std::int64_t power = 1;
    for (int i = 0; i < 7; ++i) power *= 36;
    for (int i = 7; i >= 0; --i) {
        eight.push_back(kDigits[rest / power]);
        rest %= power;
        power /= 36;
    }
    return "User-" + eight.substr(2);
}

std::string DataManager::GetPlayerName() const {
    return Secure().GetString(KeyPlayerNameText, "");
}

int DataManager::GetReceivedPresentSeq() const {
    return Secure().GetInt(KeyReceivedPresentSeq, 0);
}

void DataManager::SetReceivedPresentSeq(int seq) {
    Secure().SetInt(KeyReceivedPresentSeq, seq);
}

void DataManager::CallbackUpdateLBName(const WebRequestData* data) {
    if (!data) return;
    Log("CallbackUpdateLBName: errorcd:" + std::to_string(data->errcd) + " lbname:" + data->lbname);
    if (data->errcd == 0) {
        Secure().SetString(KeyPlayerNameText, data->lbname);
        Secure().Save();
    }
}

void DataManager::SetLastSelectedTimeRanking100orMe(int n) {
    LastSelectedTimeRanking100orMe = n;
    Secure().SetInt(KeyLastSelectedTimeRank100OrMe, n);
    Secure().Save();
}

void DataManager::SetLastSelectedWinRanking100orMe(int n) {
    LastSelectedWinRanking100orMe = n;
    Secure().SetInt(KeyLastSelectedWinRank100OrMe, n);
    Secure().Save();
}

void DataManager::GetTimeRankingRankSetTmp() {
    if (UserID.empty() || !AppManager::Instance || !AppManager::Instance->WebRequest) {
        timeRankingRank = 0;
        return;
    }
    timeRankingRank = -1;
    AppManager::Instance->WebRequest->GetRankTime(UserID, [this](const WebRequestData* d) {
        timeRankingRank = d && d->errcd == 0 ? d->userrank : 0;
    });
}

void DataManager::GetWinsRankingRankSetTmp() {
    if (UserID.empty() || !AppManager::Instance || !AppManager::Instance->WebRequest) {
        winsRankingRank = 0;
        return;
    }
    winsRankingRank = -1;
    AppManager::Instance->WebRequest->GetRankWin(UserID, [this](const WebRequestData* d) {
        winsRankingRank = d && d->errcd == 0 ? d->userrank : 0;
    });
}
