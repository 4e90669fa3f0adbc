/*
 * Holds the player's profile in memory and keeps it in step with two key-value stores, a plain one
 * and a secure one. Awake makes one instance the shared one and loads it; FindStoredProfile
 * decides whether that means reading the saved values or writing first-launch ones. A table of
 * entries ties keys to fields, and ReadValue and WriteValue move the data either way. The setters
 * change a field and then save its keys through SaveValues. Per-character and per-level data are
 * kept as delimited text, so an edit rebuilds the string before it is saved.
 */
#include "game/profile/DataManager.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <type_traits>
#include <variant>

#include "engine/DateTime.h"
#include "engine/Device.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "game/app/AppManager.h"
#include "game/profile/ProfileCodec.h"
#include "game/profile/ProfileTable.h"
#include "game/profile/StoredProfile.h"
#include "game/server/WebRequestManager.h"

using namespace profile;

DataManager* DataManager::Instance = nullptr;

namespace {
// Stream formatting gives six significant digits and drops trailing zeros, so 12.3456789 is logged
// as 12.3457 and 12.5 stays 12.5.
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

// A second instance returns before LoadData, so it neither reads nor rewrites the stores, and
// Instance keeps pointing at the first. The first one outlives scene changes, which keeps the
// loaded fields valid from scene to scene.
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
    // A duplicate destroyed from Awake also ends here; the comparison keeps it from clearing the
    // pointer to the instance in use.
    if (Instance == this) Instance = nullptr;
}

// ---------------------------------------------------------------- loading

int DataManager::LanguageByStoreOrSystem() const {
    // A stored choice wins over the device language, also when a new profile is being written.
    // Without one, Japanese gives 1 and any other system language gives 0.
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
            // The plain values read or defaulted by the load are written back before the marker is
            // set. The explicit Save is needed for the marker, because it is set directly and not
            // through SaveValues, which does its own flushing.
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

// Sets the fields to their first-launch values and then writes them out. With keepPlainValues the
// two sound settings and two counters are read back from the plain store first; otherwise the full
// save at the end would overwrite them with zeros.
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
    // "0" parses to 0, which NumberOfLogin takes as no earlier login, so the first call starts the
    // combo at 0.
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
    // The saves come before CheckCheat so that a flag it raises is written last. The last launch
    // has just been set to now, so on this path the release date is the check that can still fail.
    SaveDataAll();
    SaveLastLaunchDatetime();
    CheckCheat();
}

engine::Prefs& DataManager::StoreOf(profile::Store store) const {
    return store == profile::Store::Plain ? Plain() : Secure();
}

// Loads one table entry into its field. The entry holds a pointer to a member, and std::visit runs
// the lambda with that pointer's real type, so the type of the field picks the getter: int, bool,
// float or, for what remains, string.
void DataManager::ReadValue(const profile::ProfileEntry& e) {
    engine::Prefs& store = StoreOf(e.store);
    std::visit(
        [&](auto field) {
            using T = std::remove_reference_t<decltype(this->*field)>;
            if constexpr (std::is_same_v<T, int>) {
                this->*field = store.GetInt(e.key, e.intDefault);
            } else if constexpr (std::is_same_v<T, bool>) {
                const int v = store.GetInt(e.key, e.intDefault);
                // Flags are stored as ints and the entry says how to read them. A stored 2 is
                // false under IsOne and true under the other rule.
                this->*field = e.flagRead == profile::FlagRead::IsOne ? v == 1 : v != 0;
            } else if constexpr (std::is_same_v<T, float>) {
                this->*field = store.GetFloat(e.key, 0.0f);
            } else {
                // A list only its own rule writes is missing until then, and its default is the
                // full list.
                if (e.listValid && !e.inFullSave && !store.HasKey(e.key)) {
                    this->*field = e.listFallback;
                    return;
                }
                // A missing key reads as an empty string. Entries without a listValid check keep
                // it that way; those with one pass it through the check below.
                std::string v = store.GetString(e.key, "");
                if (e.listValid && !e.listValid(v)) {
                    // A missing or damaged list would leave the game unplayable (no character,
                    // no level); the new-profile value is the one sound reading.
                    Log(std::string("profile value ") + e.key +
                        " unreadable; using its first-launch value");
                    // Replaces the value in memory; the store keeps the unreadable text until this
                    // key is next written.
                    v = e.listFallback;
                }
                this->*field = std::move(v);
            }
        },
        e.field);
}

// The counterpart of ReadValue: the field's type picks the setter. Bools are written as exactly 1
// or 0, which both flag-reading rules understand. It makes no Save call, so committing is left to
// the caller.
void DataManager::WriteValue(const profile::ProfileEntry& e) {
    engine::Prefs& store = StoreOf(e.store);
    std::visit(
        [&](auto field) {
            using T = std::remove_reference_t<decltype(this->*field)>;
            if constexpr (std::is_same_v<T, int>)
                store.SetInt(e.key, this->*field);
            else if constexpr (std::is_same_v<T, bool>)
                store.SetInt(e.key, this->*field ? 1 : 0);
            else if constexpr (std::is_same_v<T, float>)
                store.SetFloat(e.key, this->*field);
            else
                store.SetString(e.key, this->*field);
        },
        e.field);
}

// Writes the entries for the given keys and then commits each store at most once, however many
// keys went to it. A store is committed if at least one of its written entries is marked AtOnce;
// otherwise the values wait for a later Save. New keys need an entry in the profile table, since
// the lookup goes through it.
void DataManager::SaveValues(std::initializer_list<const char*> keys) {
    bool flushPlain = false, flushSecure = false;
    for (const char* key : keys) {
        const profile::ProfileEntry& e = profile::ProfileEntryFor(key);
        WriteValue(e);
        if (e.flush == profile::Flush::AtOnce)
            (e.store == profile::Store::Plain ? flushPlain : flushSecure) = true;
    }
    if (flushPlain) Plain().Save();
    if (flushSecure) Secure().Save();
}

// Reads the table's values first, then those that need more than a plain read: language, training
// start, selected character and last launch. The order at the end matters, because CheckCheat
// compares the stored last launch with the clock and SaveLastLaunchDatetime then replaces it with
// now.
void DataManager::LoadExistingProfile() {
    engine::Prefs& s = Secure();
    for (const profile::ProfileEntry& e : profile::ProfileTable())
        if (e.loadedByTable) ReadValue(e);
    // The values with a rule of their own.
    SelectedLanguage = LanguageByStoreOrSystem();
    {
        std::int64_t t = 0;
        // Formatting the current time and parsing it back drops the fraction of a second, as
        // SetTrainingStart does, so both ways of filling the field give the same kind of value.
        if (!engine::ParseDateTime(s.GetString(KeyTrainingStartTime, ""), t)) {
            // The load moment, at the text's whole-second precision.
            engine::ParseDateTime(engine::FormatDateTime(NowLocal()), t);
        }
        trainingStartTime = t;
    }
    // Characters are numbered 0 to 15; a number outside that range falls back to the first one, so
    // later table lookups get a usable index.
    if (charaSelectNum < 0 || charaSelectNum > 15) charaSelectNum = 0;

    std::string launch = s.GetString(KeyLastLaunchDatetime, "");
    std::int64_t bin = 0, utc = 0;
    auto [ptr, ec] = std::from_chars(launch.data(), launch.data() + launch.size(), bin);
    // An absent value is tested first and is not logged, since from_chars also reports an error
    // for empty text.
    if (launch.empty()) {
        SaveLastLaunchDatetime();
    } else if (ec != std::errc() || ptr != launch.data() + launch.size() ||
               !DecodeLocalBinary(bin, utc)) {
        Log("profile value " + std::string(KeyLastLaunchDatetime) +
            " unreadable; taking now as the last launch");
        SaveLastLaunchDatetime();
    } else {
        // The stored value is turned into UTC and then into local time with the clock's present
        // rules, so CheckCheat compares two times on the same local scale.
        datetimeLastLaunch = world().clock().UtcToLocal(utc);
    }

    CheckCheat();
    SaveLastLaunchDatetime();
}

// ---------------------------------------------------------------- saving

void DataManager::SaveDataAll() {
    // The marker goes last, once the sealed values are committed: a kill in between leaves sealed
    // values without a marker, which the next load takes as the existing profile it is.
    for (const profile::ProfileEntry& e : profile::ProfileTable())
        if (e.inFullSave && e.store == profile::Store::Secure) WriteValue(e);
    // The last launch is written by hand because it needs encoding. It goes in before the secure
    // commit, so it is saved together with the table's values.
    datetimeLastLaunch = NowLocal();
    Secure().SetString(
        KeyLastLaunchDatetime,
        std::to_string(EncodeLocalBinary(world().clock().LocalToUtc(datetimeLastLaunch))));
    Secure().Save();
    // Set ahead of SaveNonCryptoData, so that a flush of the plain store in that call takes the
    // marker along.
    Plain().SetInt(KeyDataSaved, 1);
    SaveNonCryptoData();
}

void DataManager::SaveNonCryptoData() {
    SaveValues({KeySEOff, KeyBGMOff, KeyPlayCount, KeyInterstitialCount});
}

void DataManager::SaveCoin() {
    SaveValues({KeyCoin});
}
// Stock and used count are saved as a pair because UseDrink changes both in one step.
void DataManager::SaveDrink() {
    SaveValues({KeyDrink, KeyTrainingUsedDrinks});
}
void DataManager::SaveGoSupport() {
    SaveValues({KeyGoSupport});
}
void DataManager::SaveCharaLockData() {
    SaveValues({KeyCharaLockData});
}
void DataManager::SaveTimeAttackClearData() {
    SaveValues({KeyTimeAttackClearData});
}
void DataManager::SaveFinalLevelFlag() {
    SaveValues({KeyFinalLevel});
}
void DataManager::SaveBestTime() {
    SaveValues({KeyBestTime});
}
void DataManager::SaveTrainingPoints() {
    SaveValues({KeyTrainingPoints});
}
void DataManager::SaveCharaSelectNum() {
    SaveValues({KeyCharaSelectNum});
}
void DataManager::SaveTrainingFlag() {
    SaveValues({KeyTrainingFrag});
}
void DataManager::SaveParameters() {
    SaveValues({KeyParameter, KeyParameterMax});
}
void DataManager::SaveNetVSResult() {
    SaveValues({KeyNetVSResult});
}
void DataManager::SaveSelectedColor() {
    SaveValues({KeySelectedColor});
}
void DataManager::SaveButtoType() {
    SaveValues({KeyButtonType});
}
void DataManager::SaveTutorialMode() {
    SaveValues({KeyTutorialMode});
}
void DataManager::SaveUseGoSupportSetting() {
    SaveValues({KeyUseGoSupport});
}
// The date and the combo belong together: NumberOfLogin uses the date to decide whether the combo
// grows, so they are written in one call.
void DataManager::SaveLastLogin() {
    SaveValues({KeyLastLoginDate, KeyLoginCombo});
}
// Moves the last launch to now, in memory and in the store, and commits at once. The earlier value
// is gone afterwards, so anything that compares against it has to run first.
void DataManager::SaveLastLaunchDatetime() {
    datetimeLastLaunch = NowLocal();
    Secure().SetString(
        KeyLastLaunchDatetime,
        std::to_string(EncodeLocalBinary(world().clock().LocalToUtc(datetimeLastLaunch))));
    Secure().Save();
}
void DataManager::SaveUserIDPWCrypto() {
    SaveValues({KeyUserID, KeyUserPW});
}
void DataManager::SaveAdsFreeFlag() {
    SaveValues({KeyAdsFree});
}
void DataManager::SaveAdsRewardFreeFlag() {
    SaveValues({KeyAdsRewardFree});
}

void DataManager::SetUserIDPW(const std::string& id, const std::string& pw) {
    UserID = id;
    userPW = pw;
    SaveUserIDPWCrypto();
}

void DataManager::SetSelectedLanguage(int val) {
    SelectedLanguage = val;
    SaveValues({KeySelectedLanguage});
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
    // One second of slack is allowed. With a last launch at 12:00:00, a clock reading 11:59:59
    // still passes, while 11:59:58 raises the flag.
    if (datetimeLastLaunch > now + engine::kTicksPerSecond) {
        Log("datetimeLastLaunch Cheat !! ");
        SetFlagCheatAndSave(true);
    } else {
        Log("datetimeLastLaunch Cheat Check Ok");
    }
}

// With isSave false the flag is raised in memory alone, and the stored value stays as it was.
void DataManager::SetFlagCheatAndSave(bool isSave) {
    flagCheat = true;
    if (isSave) {
        SaveValues({KeyFlagCheat});
    }
}

void DataManager::SetFlagCheatCancelAndSave() {
    flagCheat = false;
    SaveValues({KeyFlagCheat});
}

// ---------------------------------------------------------------- tables

std::string DataManager::GetCharaParameterString(int n) const {
    return GroupString(parameter, static_cast<std::size_t>(n));
}
// The table is text with one group per character; c picks the group and t the number within it.
// The casts turn a negative index into a very large one, so the helpers see it as past the end.
int DataManager::GetCharaParameter(int c, ParameterType t) const {
    return TableInt(parameter, static_cast<std::size_t>(c), static_cast<std::size_t>(t));
}
std::string DataManager::GetCharaParameterMaxString(int n) const {
    return GroupString(parameterMax, static_cast<std::size_t>(n));
}
int DataManager::GetCharaParameterMax(int c, ParameterType t) const {
    return TableInt(parameterMax, static_cast<std::size_t>(c), static_cast<std::size_t>(t));
}
// Rebuilds the whole table text with one number replaced. SaveParameters then writes the maximum
// table along with it.
void DataManager::SetCharaParameter(int c, ParameterType t, int num) {
    parameter =
        ReplaceTableInt(parameter, static_cast<std::size_t>(c), static_cast<std::size_t>(t), num);
    Log(parameter);
    SaveParameters();
}

// Colours exist for characters 8 to 15, so character 8 reads entry 0 and character 15 entry 7.
// Below 8 the subtraction wraps to a huge index, but the playerNum test comes first and gives an
// empty string, as does an entry that is missing.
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
    // Filling starts at the first absent position: with three stored entries, positions 3 to 7
    // come from the defaults and the first three keep their colours. This also makes the index
    // used below valid.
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

// A cost above the balance empties it: 30 coins less 50 end at 0, not -20. The caller gets no
// result, so whether the price can be paid has to be checked before the call.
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

// With no drink left the stock stays at 0 and the used count does not rise, so usedDrinks counts
// only drinks that were really taken. SetTrainingStart sets that count back to 0.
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

// Spending the last one leaves the setting on. It is the next call, with none left, that puts the
// count back to 0 and turns the setting off.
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

// True means locked: an entry of 0 is a locked character, and UnlockCharaLockData writes the "1"
// that NumberOfCharaUnlocked counts.
bool DataManager::CheckCharaDataLock(int n) const {
    return ElementInt(charaLockData, static_cast<std::size_t>(n)) == 0;
}

int DataManager::NumberOfCharaUnlocked() const {
    return CountEqual(charaLockData, "1");
}

// Stores the number as given; the 0 to 15 range is applied when the profile is next loaded.
void DataManager::SetCharaSelectNum(int n) {
    charaSelectNum = n;
    SaveCharaSelectNum();
}

int DataManager::GetDiscountValue(int n) const {
    return ElementInt(discountFlagStr, static_cast<std::size_t>(n));
}

void DataManager::SetDiscountValue(int n, int val) {
    discountFlagStr = ReplaceElementInt(discountFlagStr, static_cast<std::size_t>(n), val);
    SaveValues({KeyDiscount});
}

// ---------------------------------------------------------------- ladder

int DataManager::GetTimeAttackDataClearNum(int num) const {
    auto parts = Split(timeAttackClearData, ',');
    if (num >= 0 && static_cast<std::size_t>(num) < parts.size())
        return ElementInt(timeAttackClearData, static_cast<std::size_t>(num));
    return finalLevelFlag;
}

// Marks a level as cleared with "2" and opens the one after it by turning "0" into "1". Clearing
// level 0 of 1,0,0 gives 2,1,0. A following level that is already open or cleared is left alone,
// so replaying an early level loses no progress.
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

// Opens the final level once every listed level reads "2". Only a flag of 0 is raised to 1, so
// repeated calls do not set a cleared final level (2) back to merely open. An empty list counts as
// not cleared.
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

// Counts the entries equal to 2; text that does not parse as a number is passed over. The final
// level has its own flag and is not part of this count.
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

// Each new value clears its flag, and SetLastSentBestTimeFlagOK sets it. Call them in that order,
// since the flag would be cleared again the other way round. The win count below follows the same
// pattern.
void DataManager::SetLastSentBestTime(float btime) {
    LastSentBestTime = btime;
    LastSentBestTimeFlag = false;
    SaveValues({KeyLastSentBestTime, KeyLastSentBestTimeFlag});
}

void DataManager::SetLastSentBestTimeFlagOK() {
    LastSentBestTimeFlag = true;
    SaveValues({KeyLastSentBestTimeFlag});
}

void DataManager::SetLastSentVsWins(int wins) {
    LastSentVsWins = wins;
    LastSentVsWinsFlag = false;
    SaveValues({KeyLastSentVsWins, KeyLastSentVsWinsFlag});
}

void DataManager::SetLastSentVsWinsFlagOK() {
    LastSentVsWinsFlag = true;
    SaveValues({KeyLastSentVsWinsFlag});
}

// Element 0 counts races and element 1 wins. Each call adds a race, and n equal to 1 adds a win as
// well: 7 races with 3 wins become 8 with 4, while any other n gives 8 with 3.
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

// Whole parameter points that the character's training points can pay for, rounded down: 250 at a
// price of 100 gives 2. A price of 0 returns 0 instead of dividing by it.
int DataManager::AffordablePoints(int c) const {
    int per = GetXpFor1Pt(c);
    return per == 0 ? 0 : GetTrainingPoints(c) / per;
}

// Trades 20 drinks for 30000 training points. The points are added and saved first, and a stock
// under 20 ends at 0. usedDrinks is left unchanged, unlike in UseDrink, and the drink log is sent
// only if an AppManager exists.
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

// Begins a training run from now. The start time is formatted and parsed back so that memory holds
// the same whole-second value a later load will read from the text. The used drinks restart at 0
// because they are counted per run.
void DataManager::SetTrainingStart(int m) {
    std::int64_t t = 0;
    std::string text = engine::FormatDateTime(NowLocal());
    engine::ParseDateTime(text, t);
    trainingStartTime = t;
    Secure().SetString(KeyTrainingStartTime, text);
    Log("TrainingStartTime : " + text);
    trainingTime = m;
    Log("TrainingTime : " + std::to_string(m));
    usedDrinks = 0;
    SaveValues({KeyTrainingTime, KeyTrainingUsedDrinks});
}

void DataManager::SetTrainingAlertAndSave(bool b) {
    isOnTrainingAlert = b;
    SaveValues({KeyTrainingAlert});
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

// The argument says whether ads are shown and the field whether they are gone, so onAds false
// stores 1. SetAdsRewardFree inverts its argument too.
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
    SaveValues({KeyInterstitialCount});
}

void DataManager::SetBannerCount(int cnt) {
    BannerCount = cnt;
    SaveValues({KeyBannerCountText});
}
void DataManager::SetInsteCount(int cnt) {
    InsteCount = cnt;
    SaveValues({KeyInsteCountText});
}
void DataManager::SetRewardCount(int cnt) {
    CountAdReward = cnt;
    SaveValues({KeyCountAdRewardText});
}

void DataManager::SetRatioRewardTraining(int n) {
    RatioRewardTraining = n;
    SaveValues({KeyRatioRewardTraining});
}

// Keeps the local day number within the year, without the year itself.
void DataManager::SetDayRewardDrinkEnd() {
    DayRewardDrinkEnd = engine::DayOfYear(NowLocal());
    SaveValues({KeyRewardDrinkEndDay});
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
    // Starts at 36 to the 7th, the weight of the first of eight digits. That is above 78 billion,
    // more than 32 bits can hold, hence the 64-bit type.
    for (int i = 0; i < 7; ++i) power *= 36;
    for (int i = 7; i >= 0; --i) {
        eight.push_back(kDigits[rest / power]);
        rest %= power;
        power /= 36;
    }
    // The two digits cut off are zeros for every possible 32-bit id, because the largest,
    // 2147483647, is below 36 to the 6th, 2176782336. Different ids therefore keep different
    // names.
    return "User-" + eight.substr(2);
}

// Read from the store on each call, with no field behind it, so a name written by
// CallbackUpdateLBName shows up at once.
std::string DataManager::GetPlayerName() const {
    return Secure().GetString(KeyPlayerNameText, "");
}

int DataManager::GetReceivedPresentSeq() const {
    return Secure().GetInt(KeyReceivedPresentSeq, 0);
}

// Sets the value without a Save call of its own.
void DataManager::SetReceivedPresentSeq(int seq) {
    Secure().SetInt(KeyReceivedPresentSeq, seq);
}

// Takes the name from the server's answer, and only when errcd is 0. A failed or absent answer
// leaves the stored name as it was.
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
    SaveValues({KeyLastSelectedTimeRank100OrMe});
}

void DataManager::SetLastSelectedWinRanking100orMe(int n) {
    LastSelectedWinRanking100orMe = n;
    SaveValues({KeyLastSelectedWinRank100OrMe});
}

// Fetches the rank in the background and leaves it in timeRankingRank, where -1 means still
// waiting and 0 means no rank: no user id, no request object or a failed answer. Readers have to
// poll the field.
void DataManager::GetTimeRankingRankSetTmp() {
    if (UserID.empty() || !AppManager::Instance || !AppManager::Instance->WebRequest) {
        timeRankingRank = 0;
        return;
    }
    // Set before the request goes out, so an answer that arrives during the call is not
    // overwritten. The callback captures this and needs the object alive when it runs.
    timeRankingRank = -1;
    AppManager::Instance->WebRequest->GetRankTime(UserID, [this](const WebRequestData* d) {
        timeRankingRank = d && d->errcd == 0 ? d->userrank : 0;
    });
}

// Works like the time ranking, with the same -1 and 0 meanings, but keeps its own field, so both
// requests can be pending together.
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
