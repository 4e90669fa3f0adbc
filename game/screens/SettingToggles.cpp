/*
 * Runs the on/off switches of the settings screen, with the profile as the holder of their state.
 * At start the base class writes the current value back through its setter, saves and draws. A
 * click flips the value, saves it, passes it on to sound or adverts where needed, and draws again
 * from the profile.
 */
#include "game/screens/SettingToggles.h"

#include "engine/Prefs.h"
#include "engine/World.h"
#include "game/ads/AdsManager.h"
#include "game/app/SoundManager.h"
#include "game/profile/DataManager.h"

namespace {
constexpr int kMenuMusic = 2;
}

DataManager* SettingToggleBase::Data() {
    return DataManager::Instance;
}

SoundManager* SettingToggleBase::Sound() {
    return SoundManager::Instance;
}

void SettingToggleBase::Start() {
    if (Data()) {
        Store();
        Flush();
    }
    Show();
}

void SettingToggleBase::Show() {
    // Without a profile the switch shows off. Data() must be tested first, because IsShownOn reads
    // through it unchecked.
    const bool on = Data() && IsShownOn();
    if (imageOn) imageOn->SetActive(on);
    if (imageOff) imageOff->SetActive(!on);
}

void SettingToggleBase::Flush() {
    // Both stores are saved, so a toggle need not know which one its setter writes to.
    world().plainPrefs().Save();
    world().securePrefs().Save();
}

void SettingToggleBase::PlayButtonOn() {
    if (SoundManager* sm = Sound()) sm->PlaySE(SEID::ButtonOn);
}

// ---- music

bool BGMSettingButton::IsShownOn() const {
    return Data()->bgmOff == 0;
}

void BGMSettingButton::Store() {
    Data()->SetBGM(IsShownOn());
}

void BGMSettingButton::OnClickButton() {
    if (!Data()) return;
    const bool on = !IsShownOn();
    Data()->SetBGM(on);
    Flush();
    if (SoundManager* sm = Sound()) {
        // Music is enabled first, and only then is the menu track started.
        sm->ChangeBGMOnOff(on);
        if (on) sm->PlayBGM(kMenuMusic);
    }
    Show();
}

// ---- sound effects

bool SESettingButton::IsShownOn() const {
    return Data()->seOff == 0;
}

void SESettingButton::Store() {
    Data()->SetSE(IsShownOn());
}

void SESettingButton::OnClickButton() {
    if (!Data()) return;
    const bool on = !IsShownOn();
    Data()->SetSE(on);
    Flush();
    if (SoundManager* sm = Sound()) sm->ChangeSEOnOff(on);
    Show();
    PlayButtonOn();  // heard only when effects are now on
}

// ---- banner, interstitial, app-open and house adverts

bool AdsSettingButton::IsShownOn() const {
    return Data()->IsAdsOn();
}

void AdsSettingButton::Store() {
    // Despite its name, SetAdsFree takes true for adverts on: it is given what IsAdsOn() returned,
    // and the click that hides the banner passes false.
    Data()->SetAdsFree(IsShownOn());
}

void AdsSettingButton::OnClickButton() {
    if (!Data()) return;
    const bool on = !IsShownOn();
    Data()->SetAdsFree(on);
    Flush();
    if (!on && AdsManager::Instance) AdsManager::Instance->HideBanner();
    Show();
    PlayButtonOn();
}

// ---- reward adverts

bool RewardAdsSettingButton::IsShownOn() const {
    return Data()->IsAdsRewardOn();
}

void RewardAdsSettingButton::Store() {
    Data()->SetAdsRewardFree(IsShownOn());
}

void RewardAdsSettingButton::OnClickButton() {
    if (!Data()) return;
    Data()->SetAdsRewardFree(!IsShownOn());
    Flush();
    Show();
    PlayButtonOn();
}

// ---- go support

bool GoSupportSettingButton::IsShownOn() const {
    return Data()->useGoSupportSetting && Data()->goSupports > 0;
}

void GoSupportSettingButton::Store() {
    // The raw setting is stored, not IsShownOn(): with no go-support item left that would be false
    // and would erase the player's choice.
    Data()->SetGoSupportSetting(Data()->useGoSupportSetting);
}

void GoSupportSettingButton::OnClickButton() {
    if (!Data()) return;
    // Flips the raw setting too, so with goSupports at 0 the choice changes while the image stays
    // off.
    Data()->SetGoSupportSetting(!Data()->useGoSupportSetting);
    Flush();
    Show();
}

// ---- training alert

bool TrainingAlertSettingButton::IsShownOn() const {
    return Data()->isOnTrainingAlert;
}

void TrainingAlertSettingButton::Store() {
    Data()->SetTrainingAlertAndSave(Data()->isOnTrainingAlert);
}

void TrainingAlertSettingButton::OnClickButton() {
    if (!Data()) return;
    PlayButtonOn();
    Data()->SetTrainingAlertAndSave(!Data()->isOnTrainingAlert);
    Flush();
    Show();
}
