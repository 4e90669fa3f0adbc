/*
 * Holds one player's profile in memory as public fields and ties those fields to storage keys and
 * to the texts a new profile starts with. Single values sit in typed fields, while lists such as
 * statistics, locks and colours stay as delimited text in the layouts of ProfileCodec. The short
 * inline tests read the fields directly, so they answer from memory and not from a store. Two
 * stores lie behind Plain and Secure, and the private read and write methods move one table entry
 * at a time between a store and its field.
 */
#pragma once
// The player's profile: everything kept between runs, loaded once at creation and written back
// the moment a rule changes it. Keys and stores are the profile's on-device format.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/Behaviour.h"
#include "game/profile/ParameterType.h"

namespace engine {
class Prefs;
}
struct WebRequestData;
namespace profile {
struct ProfileEntry;
// Declaring the enum without its values is enough for StoreOf to take it by value, because a
// scoped enum has int as its underlying type. The full definition must keep int, or the two
// declarations conflict.
enum class Store;
}  // namespace profile

class DataManager : public engine::Behaviour {
  public:
    // Only declared here, so exactly one source file has to define it. It is a plain pointer and
    // does not keep the object alive.
    static DataManager* Instance;

    // ---- storage keys (plain store)
    static constexpr const char* KeyDataSaved = "BBxWLrBY";
    // The text, not the constant's name, finds a stored value. A constant can be renamed freely,
    // but with a changed text the value of an existing profile is no longer found and reads as
    // missing.
    static constexpr const char* KeySEOff = "FKnUwNFS";
    static constexpr const char* KeyBGMOff = "K0ai56I1n";
    static constexpr const char* KeyPlayCount = "DabbYPmy";
    static constexpr const char* KeyInterstitialCount = "Oc7kInaawP";
    // ---- storage keys (encrypting store)
    static constexpr const char* KeySelectedLanguage = "KSlKehSguowky";
    static constexpr const char* KeyUserID = "JuA72RdZ";
    static constexpr const char* KeyUserPW = "5T3JU9JJ";
    static constexpr const char* KeyAdsFree = "NMjei38s";
    static constexpr const char* KeyAdsRewardFree = "Adseoj3Fire";
    static constexpr const char* KeyCharaSelectNum = "On8o8ap";
    static constexpr const char* KeyTrainingFrag = "Nii9JO8a";
    static constexpr const char* KeyTrainingStartTime = "PanInn54a";
    static constexpr const char* KeyTrainingTime = "44JHa8Ea";
    static constexpr const char* KeyTrainingPoints = "T0Na3kal";
    static constexpr const char* KeyParameter = "Y0akqql8c";
    static constexpr const char* KeyParameterMax = "55aaiuhC";
    static constexpr const char* KeyBestTime = "Inalajaaa";
    static constexpr const char* KeyTimeAttackClearData = "OPanhasS";
    static constexpr const char* KeyCharaLockData = "Oa6ieww5";
    static constexpr const char* KeyCoin = "MM44aua";
    static constexpr const char* KeyButtonType = "JHa45awa";
    static constexpr const char* KeyNetVSResult = "ogg2gaa8a";
    static constexpr const char* KeySelectedColor = "NC5VIa54a";
    static constexpr const char* KeyFlagCheat = "FlatoCHie3";
    static constexpr const char* KeyDrink = "Difrk388";
    static constexpr const char* KeyTrainingUsedDrinks = "XUsei3Dks";
    static constexpr const char* KeyGoSupport = "Gosupk3jjt";
    static constexpr const char* KeyTutorialMode = "Tudouweo3oal";
    static constexpr const char* KeyUseGoSupport = "UseigOGoeup3";
    static constexpr const char* KeyTrainingAlert = "TraeingAle3";
    static constexpr const char* KeyFinalLevel = "Fina3lOJOj3vl";
    static constexpr const char* KeyLastLoginDate = "L3a3surLinD";
    static constexpr const char* KeyLoginCombo = "Lgis3Combo8";
    static constexpr const char* KeyLastLaunchDatetime = "LasitDSiwyIme2";
    static constexpr const char* KeyDiscount = "KeoDoi32cnt";
    static constexpr const char* KeyRewardDrinkEndDay = "RewojjdjIISneda";
    static constexpr const char* KeyRatioRewardTraining = "Rat3oSJF3buj";
    static constexpr const char* KeyLastSelectedTimeRank100OrMe = "Laosjjsfjot83n";
    static constexpr const char* KeyLastSelectedWinRank100OrMe = "lakeKOEwni109m";
    static constexpr const char* KeyLastSentBestTime = "LaentBest53me";
    static constexpr const char* KeyLastSentBestTimeFlag = "LasenBI33kFl";
    static constexpr const char* KeyLastSentVsWins = "Lafi3stSentVswin";
    static constexpr const char* KeyLastSentVsWinsFlag = "La3SONnviewnFls";
    // Keys without a named constant.
    static constexpr const char* KeyBannerCountText = "BannerCount";
    static constexpr const char* KeyInsteCountText = "InsteCount";
    static constexpr const char* KeyCountAdRewardText = "CountAdReward";
    static constexpr const char* KeyPlayerNameText = "playerName";
    // The number of the last present taken from the present box.
    static constexpr const char* KeyReceivedPresentSeq = "RecvPBoxSeq";

    // ---- new-profile values and constant tables
    static constexpr const char* kNewTrainingPoints = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    // Sixteen groups of four numbers, each in ParameterType order: group 0 starts with MaxSpeed
    // 30, Accele 20, Brake 20 and HP 23. Adjacent literals join with nothing between them, so each
    // piece but the last must end in "/". Without the one after "55,60,20,55", two groups would
    // run together as "55,60,20,5540,40,40,40" and leave fifteen.
    static constexpr const char* kNewParameter =
        "30,20,20,23/35,25,20,25/40,30,40,50/45,35,30,40/52,50,40,30/55,20,20,50/55,60,20,55/"
        "40,40,40,40/"
        "60,60,60,60/60,60,60,60/60,60,60,60/60,60,60,60/60,60,60,60/60,60,60,60/60,60,60,60/"
        "60,60,60,60";
    // Lines up with kNewParameter position by position: group 0 starts at MaxSpeed 30 with a
    // maximum of 55, which leaves 25 to gain. Every starting number is below its maximum here, so
    // edit the two tables together.
    static constexpr const char* kNewParameterMax =
        "55,40,45,55/55,45,40,50/60,60,60,80/63,65,65,75/72,90,90,80/75,70,60,90/85,90,40,90/"
        "95,95,95,95/"
        "99,99,99,99/99,99,99,99/99,99,99,99/99,99,99,99/99,99,99,99/99,99,99,99/99,99,99,99/"
        "100,100,100,100";
    // Six stages, with 0 for closed, 1 for open and 2 for cleared, as CheckTimeAttackDataOpen and
    // CheckTimeAttackDataClear test them. A new profile therefore has its first stage open and the
    // other five closed.
    static constexpr const char* kNewTimeAttackClearData = "1,0,0,0,0,0";
    // Sixteen entries, the only nonzero one at position 0, which is also the one position
    // charaPriceData prices at 0.
    static constexpr const char* kNewCharaLockData = "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    static constexpr const char* kNewNetVSResult = "0,0";
    static constexpr const char* kNewDiscount = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    // Eight entries split by "|": five colours, five colours, four single numbers, four colours,
    // then one colour. Each colour is three channels in the three-decimal form of FormatChannel.
    // Entries are found by position, so one added in the middle would shift those after it.
    static constexpr const char* kNewSelectedColor =
        "1.000,1.000,1.000/1.000,1.000,1.000/1.000,1.000,1.000/1.000,1.000,1.000/1.000,1.000,1.000|"
        "1.000,1.000,1.000/1.000,1.000,1.000/1.000,1.000,1.000/1.000,1.000,1.000/"
        "1.000,1.000,1.000|1|1|1|1|"
        "1.000,1.000,1.000/1.000,1.000,1.000/1.000,1.000,1.000/1.000,1.000,1.000|1.000,1.000,1.000";

    // ---- persisted fields
    int SelectedLanguage = 0;
    int seOff = 0;
    int bgmOff = 0;
    int playCount = 0;
    int showInterstitialCount = 0;
    std::string UserID;
    std::string userPW;
    int adsFree = 0;
    int adsRewardFree = 0;
    int BannerCount = 0;
    int InsteCount = 0;
    int CountAdReward = 0;
    int charaSelectNum = 0;
    bool trainingFlag = false;
    std::int64_t trainingStartTime = 0;  // local ticks; 0 (earliest date) until set
    int trainingTime = 0;
    // The list fields without an initial text are empty until a load fills them. On an empty list
    // the codec reads 0 for any element. Replacing element 0 produces a list of one, and replacing
    // a later element changes nothing, so load before any edit.
    std::string trainingPoints;
    std::string parameter;
    std::string parameterMax;
    float bestTime = 0;
    std::string timeAttackClearData;
    std::string charaLockData;
    int coin = 0;
    int buttonType = 1;
    std::string netVSResult;
    std::string selectedColor;
    bool flagCheat = false;
    int drink = 0;
    int usedDrinks = 0;
    int goSupports = 0;
    int tutorialMode = 1;
    bool useGoSupportSetting = true;
    bool isOnTrainingAlert = false;
    // 0 means not opened, 1 opened and 2 cleared. IsFinalLevelOpened tests for more than 0, so a
    // cleared level still counts as open.
    int finalLevelFlag = 0;
    std::string sLastLoginDateYYYYMMDD = "0";
    int comboLogin = 0;
    // EncodeLocalBinary takes universal ticks, so a local time like this one needs its offset
    // subtracted before encoding and added back after decoding.
    std::int64_t datetimeLastLaunch = 0;  // local ticks
    std::string discountFlagStr;
    int DayRewardDrinkEnd = 0;
    int RatioRewardTraining = 100;
    int LastSelectedTimeRanking100orMe = 1;
    int LastSelectedWinRanking100orMe = 1;
    float LastSentBestTime = 0;
    bool LastSentBestTimeFlag = false;
    int LastSentVsWins = 0;
    bool LastSentVsWinsFlag = false;

    // ---- in memory only
    std::string releaseDate = "2023/10/01";
    // Sixteen prices by position, from 0 at position 0 to 300000 at position 15. As the table is
    // not stored, an edit here also reaches existing profiles. The comma that ends each piece
    // keeps the numbers apart when the literals join.
    std::string charaPriceData =
        "0,1000,8000,20000,50000,50000,80000,200000,100000,100000,100000,100000,100000,100000,"
        "100000,300000";
    // Experience needed for one statistic point, by character. At 300, a stock of 950 covers three
    // whole points with 50 left over. A missing element reads as 0 through the codec, which is why
    // AffordablePoints needs its rule for a price of 0: dividing by it would be undefined.
    std::string xpPtTable = "300,300,400,500,400,600,800,700,800,800,800,800,800,800,800,1000";
    std::string charaCustom = "0,0,0,0,0,0,0,0,1,1,2,2,2,2,1,1";
    int WitchRankingSelected = 0;
    int timeRankingRank = 0;
    int winsRankingRank = 0;

    bool IsJP() const { return SelectedLanguage == 1; }
    // The field has the opposite sense to this test: 0 means ads are on, and any other value turns
    // them off. CheckAdsFreeFlag is its exact complement.
    bool IsAdsOn() const { return adsFree == 0; }
    bool IsAdsRewardOn() const { return adsRewardFree == 0; }

    // ---- loading and saving
    void LoadData();
    // The fields are public, and assigning one changes memory only. Code that does so has to call
    // a save method covering that field for the value to outlast the run.
    void SaveDataAll();
    void SaveNonCryptoData();
    void SaveCoin();
    void SaveDrink();
    void SaveGoSupport();
    void SaveCharaLockData();
    void SaveTimeAttackClearData();
    void SaveFinalLevelFlag();
    void SaveBestTime();
    void SaveTrainingPoints();
    void SaveCharaSelectNum();
    void SaveTrainingFlag();
    void SaveParameters();
    void SaveNetVSResult();
    void SaveSelectedColor();
    void SaveButtoType();
    void SaveTutorialMode();
    void SaveUseGoSupportSetting();
    void SaveLastLogin();
    void SaveLastLaunchDatetime();
    void SaveUserIDPWCrypto();
    void SaveAdsFreeFlag();
    void SaveAdsRewardFreeFlag();
    // In the definition the parameter userPW hides the field of the same name, so the field has to
    // be written as this->userPW. UserID differs from its parameter by case and is not hidden.
    void SetUserIDPW(const std::string& userID, const std::string& userPW);
    void SetSelectedLanguage(int val);

    // ---- clock checks
    void CheckCheat();
    void SetFlagCheatAndSave(bool isSave = true);
    void SetFlagCheatCancelAndSave();

    // ---- statistic tables and appearance
    std::string GetCharaParameterString(int n) const;
    // The enum's number is the element index: TableInt on kNewParameter with group 2 and Brake
    // picks "40,30,40,50", then its element 2, giving 40. Reordering ParameterType would give
    // stored numbers a different meaning.
    int GetCharaParameter(int charaNum, ParameterType type) const;
    std::string GetCharaParameterMaxString(int n) const;
    int GetCharaParameterMax(int charaNum, ParameterType type) const;
    // ReplaceTableInt neither compares the number with parameterMax nor reports a bad index; it
    // returns the table unchanged for one.
    void SetCharaParameter(int charaNum, ParameterType type, int num);
    std::string GetColorDataString(int playerNum) const;
    // colorData stands for one whole entry, so it may contain "/" and "," but no "|", which would
    // split it in two and move the later entries.
    void SetColorString(int playerNum, const std::string& colorData);

    // ---- currencies
    void AddCoin(int n);
    void UseCoin(int n);
    void AddDrink(int n);
    void UseDrink();
    void AddGoSupoort(int n);
    void UseGoSupport();
    void SetGoSupportSetting(bool isOn);

    // ---- characters
    int GetCharaPrice(int n) const;
    int GetCharCustomType(int n) const;
    int GetXpFor1Pt(int n) const;
    void UnlockCharaLockData(int n);
    bool CheckCharaDataLock(int n) const;
    int NumberOfCharaUnlocked() const;
    void SetCharaSelectNum(int n);
    int GetCharaSelectNum() const { return charaSelectNum; }
    int GetDiscountValue(int n) const;
    void SetDiscountValue(int n, int val);

    // ---- time-attack ladder
    int GetTimeAttackDataClearNum(int num) const;
    // Any nonzero state counts as open, so a cleared stage (2) passes this test as well as the
    // next one.
    bool CheckTimeAttackDataOpen(int num) const { return GetTimeAttackDataClearNum(num) != 0; }
    bool CheckTimeAttackDataClear(int num) const { return GetTimeAttackDataClearNum(num) == 2; }
    void SetTimeAttackDataClear(int num);
    void CheckAllLevelClearedAndSetOpenFinalLevel();
    int NumOfTimeAttackDataCleared() const;
    bool IsFinalLevelOpened() const { return finalLevelFlag > 0; }
    bool IsFinalLevelCleared() const { return finalLevelFlag == 2; }
    void SetFinalLevelCleared();

    // ---- best time and reported values
    bool CheckBestTime(float time) const;
    void SetBestTime(float time);
    void SetLastSentBestTime(float btime);
    void SetLastSentBestTimeFlagOK();
    void SetLastSentVsWins(int wins);
    void SetLastSentVsWinsFlagOK();

    // ---- versus record
    void SetNetVSResult(int n);
    int GetNetVSCount() const;
    int GetNetVSWinCount() const;

    // ---- training experience and the running training
    void AddTrainingPoints(int charaNum, int point);
    int GetTrainingPoints(int charaNum) const;
    void AddTrainingPointsUsingDrink20(int charNum);
    // Statistic points the character can buy now (0 when the price is 0).
    int AffordablePoints(int charaNum) const;
    void SetTrainingFlag(bool b);
    void SetTrainingStart(int m);
    void SetTrainingAlertAndSave(bool b);

    // ---- login days
    int NumberOfLogin();
    void SetLastLoginDateAndSave(int combo);

    // ---- settings and counters
    void SetSE(bool isOn);
    void SetBGM(bool isOn);
    void SetButtonType(int n);
    void SetAdsFree(bool onAds);
    void SetAdsRewardFree(bool onAds);
    bool CheckAdsFreeFlag() const { return adsFree != 0; }
    bool CheckAdsRewardFreeFlag() const;
    void CountUpPlayCount();
    void AddInterstitialCount();
    void SetBannerCount(int cnt);
    void SetInsteCount(int cnt);
    void SetRewardCount(int cnt);
    void SetRatioRewardTraining(int n);
    void SetDayRewardDrinkEnd();
    void NextTutorial();

    // ---- player name and rank
    static std::string DummyUserName(int uid);
    std::string GetPlayerName() const;
    // The last present taken (0: none); written without a flush, so the grant that follows
    // commits both together.
    int GetReceivedPresentSeq() const;
    // Set the number before making the grant. In the reverse order, a stop between the two could
    // leave a committed grant whose number was never stored.
    void SetReceivedPresentSeq(int seq);
    void CallbackUpdateLBName(const WebRequestData* data);
    void SetLastSelectedTimeRanking100orMe(int n);
    void SetLastSelectedWinRanking100orMe(int n);
    void GetTimeRankingRankSetTmp();
    void GetWinsRankingRankSetTmp();

    // The device's local time now, in ticks.
    std::int64_t NowLocal() const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    // The const covers only this object's own fields. The returned Prefs can be modified, so even
    // a const method can write to a store through it.
    engine::Prefs& Plain() const;
    engine::Prefs& Secure() const;
    // keepPlainValues: the plain store's settings and counters stay as stored.
    void LoadNewProfile(bool keepPlainValues = false);
    void LoadExistingProfile();
    int LanguageByStoreOrSystem() const;
    engine::Prefs& StoreOf(profile::Store store) const;
    // One stored value (profile/ProfileTable) to and from its field; a missing value reads as
    // the entry's default, a missing or damaged list as its new-profile text.
    void WriteValue(const profile::ProfileEntry& e);
    // A list is kept or replaced as a whole, so one damaged number brings back the complete
    // new-profile text. IsIntList and IsIntTable demand an exact count, so raising an expected
    // count makes every shorter stored list fail them.
    void ReadValue(const profile::ProfileEntry& e);
    // Writes these keys' values; commits each store written to when any of them is saved at
    // once.
    void SaveValues(std::initializer_list<const char*> keys);
    void WriteTrainingStart();
};
