/*
 * Runs the settings screen: Start fills the widgets from the profile, and the handlers write the
 * player's choices back and redraw. Layout and language are saved to the secure store at once,
 * while a new leaderboard name goes to the server and its reply to the profile. The name line has
 * two states, shown and being edited; OnClickYourNameForEdit enters the second and
 * OnYourNameEndEdit leaves it. The consent form reports back through a callback that updates the
 * adverts and the note beside the reward switch.
 */
#include "game/screens/SettingsController.h"

#include <cctype>

#include "engine/Device.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/ads/AdsManager.h"
#include "game/ads/UmpManager.h"
#include "game/app/AppManager.h"
#include "game/app/GamePhase.h"
#include "game/app/Localizers.h"
#include "game/app/SoundManager.h"
#include "game/profile/DataManager.h"
#include "game/screens/SegmentController.h"
#include "game/server/WebRequestData.h"
#include "game/server/WebRequestManager.h"

using namespace engine;

namespace {
constexpr Color kSelected{1.0f, 0.92156863f, 0.015686275f, 1};
constexpr int kMenuMusic = 2;

UmpManager* Consent() {
    return AppManager::Instance ? AppManager::Instance->UmpMng : nullptr;
}

// Nothing but white space, the ideographic space included.
bool IsBlank(const std::string& s) {
    // Three bytes in UTF-8, so it is matched and skipped as a whole, while isspace tests single
    // bytes. An empty string counts as blank.
    static const std::string kIdeographicSpace = "\u3000";
    for (std::size_t i = 0; i < s.size();) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        } else if (s.compare(i, kIdeographicSpace.size(), kIdeographicSpace) == 0) {
            i += kIdeographicSpace.size();
        } else {
            return false;
        }
    }
    return true;
}

void PlaySE(SEID id) {
    if (SoundManager::Instance) SoundManager::Instance->PlaySE(id);
}
}  // namespace

bool SettingsController::IsJP() const {
    return DataManager::Instance && DataManager::Instance->IsJP();
}

void SettingsController::Start() {
    AppManager::currentGamePhase = GamePhase::Settings;
    DataManager* dm = DataManager::Instance;
    // This also writes the type back to the profile and saves it; without a profile it only
    // highlights choice 0.
    ChangeButtonSettingActive(dm ? dm->buttonType : 0);
    if (segLanguage) {
        segLanguage->callbackOnClickSegmentItem = [this](int idx) { OnSelectedLanguage(idx); };
        // SetSelectedItem does not call the callback, so showing the stored language neither saves
        // nor re-localises.
        segLanguage->SetSelectedItem(dm ? dm->SelectedLanguage : 0);
    }
    if (SoundManager::Instance) SoundManager::Instance->PlayBGM(kMenuMusic);
    if (textUserID) textUserID->text = dm ? dm->UserID : std::string();
    SetYourName();
    UmpManager* ump = Consent();
    if (objAdsConsent) objAdsConsent->SetActive(ump && ump->IsDisplayConsentButton());
    SetNoteOfRewardButton();
    if (inputFieldYourName)
        inputFieldYourName->onEndEdit.Add([this](const std::string& s) { OnYourNameEndEdit(s); });
}

void SettingsController::ChangeButtonSettingActive(int n) {
    const std::size_t count =
        std::max(imageFrameForButtonSetting.size(), textForButtonSetting.size());
    for (std::size_t i = 0; i < count; ++i) {
        const bool on = static_cast<int>(i) == n;
        const Color c = on ? kSelected : Color::White();
        if (i < imageFrameForButtonSetting.size() && imageFrameForButtonSetting[i])
            imageFrameForButtonSetting[i]->color = c;
        if (i < textForButtonSetting.size() && textForButtonSetting[i])
            textForButtonSetting[i]->color = c;
        // Reached only when n matches an entry: an n out of range turns the whole row white and
        // stores nothing.
        if (on && DataManager::Instance) {
            DataManager::Instance->SetButtonType(n);
            world().securePrefs().Save();
        }
    }
}

void SettingsController::OnClickButtonType(int n) {
    ChangeButtonSettingActive(n);
    PlaySE(SEID::ButtonOn);
}

void SettingsController::OnSelectedLanguage(int idx) {
    // Without a user id the name line reads "(not registered)", which is in the language too.
    const std::string oldDefault = DefaultName();
    if (DataManager::Instance) {
        DataManager::Instance->SetSelectedLanguage(idx);
        world().securePrefs().Save();
    }
    ChangeAllLocalizedTexts(world(), idx,
                            AppManager::Instance ? &AppManager::Instance->gameObject() : nullptr);
    // Only a line that still shows the default is replaced, such as "(未登録)" by "(not registered)";
    // a name the player chose stays.
    if (textPlayerName && textPlayerName->text == oldDefault) textPlayerName->text = DefaultName();
}

void SettingsController::SetNoteOfRewardButton() {
    UmpManager* ump = Consent();
    if (objNoteOfRewardButton)
        objNoteOfRewardButton->SetActive(ump && ump->IsDisplayConsentButton() &&
                                         !ump->CanShowAds());
}

void SettingsController::OnClickAdsConsent() {
    UmpManager* ump = Consent();
    if (!ump) return;
    // Set before ShowForm, so a form that ends at once still finds it.
    ump->callbackConsentFormEnd = [this] { CallbackConsentFormEnd(); };
    ump->ShowForm();
    PlaySE(SEID::ButtonOn);
}

void SettingsController::CallbackConsentFormEnd() {
    SetNoteOfRewardButton();
    UmpManager* ump = Consent();
    // Consent counts as refused only where GDPR applies and adverts cannot be shown. Otherwise,
    // even without a consent manager, it counts as given and the web configuration is loaded.
    if (ump && ump->IsGDPR() && !ump->CanShowAds()) {
        if (AdsManager::Instance) {
            AdsManager::Instance->SetIsConsent(false);
            AdsManager::Instance->HideBanner();
        }
    } else {
        if (AdsManager::Instance) AdsManager::Instance->SetIsConsent(true);
        if (AppManager::Instance) AppManager::Instance->LoadWebConfig();
    }
}

void SettingsController::OnClickWriteReview() {
    ++cntWriteReviewClicked;
    // The first click asks for the store's review prompt; later ones open the store page, or do
    // nothing when no address was set.
    if (cntWriteReviewClicked == 1) {
        if (AppManager::Instance) AppManager::Instance->ShowStoreReview();
    } else if (!storeUrl.empty()) {
        world().device().OpenURL(storeUrl);
    }
}

void SettingsController::OnClickTitle() {
    // A second tap while the title is loading must not load it again.
    if (isChangeScene) return;
    isChangeScene = true;
    PlaySE(SEID::ButtonBack);
    if (AppManager::Instance) AppManager::Instance->LoadScene("TitleScene", false);
}

// ---- leaderboard name

std::string SettingsController::DefaultName() const {
    DataManager* dm = DataManager::Instance;
    if (!dm || dm->UserID.empty()) return IsJP() ? "(未登録)" : "(not registered)";
    int uid = 0;
    for (char c : dm->UserID) {
        // Tested before the multiplication, so uid cannot overflow: the largest value let through
        // gives 200000000 * 10 + 9, which fits an int. A longer number, or an id with a non-digit,
        // is shown as it is.
        if (!std::isdigit(static_cast<unsigned char>(c)) || uid > 200000000) return dm->UserID;
        uid = uid * 10 + (c - '0');
    }
    return DataManager::DummyUserName(uid);
}

std::string SettingsController::CutName(const std::string& s) {
    std::size_t i = 0;
    for (int n = 0; i < s.size() && n < kMaxNameLength; ++n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the UTF-8 character: 0xE3, which begins a kana, shifts
        // to 0xE and means 3 bytes. Twenty kana are thus cut to 48 bytes, never inside a
        // character.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        // Clamped in case the string ends in the middle of a character.
        i = std::min(s.size(), i + len);
    }
    return s.substr(0, i);
}

void SettingsController::SetYourName() {
    if (inputFieldYourName) inputFieldYourName->SetText(" ");
    if (btnPlayerName) btnPlayerName->interactable = true;
    if (textPlayerName) {
        std::string stored = DataManager::Instance ? DataManager::Instance->GetPlayerName() : "";
        textPlayerName->text = stored.empty() ? DefaultName() : stored;
        textPlayerName->gameObject().SetActive(true);
    }
    if (objPlayerNameNote) objPlayerNameNote->SetActive(false);
}

void SettingsController::OnClickYourNameForEdit() {
    if (btnPlayerName) btnPlayerName->interactable = false;
    // Kept so that ending the edit unchanged sends nothing to the server.
    tmpPrevEditName = textPlayerName ? textPlayerName->text : std::string();
    if (inputFieldYourName) {
        inputFieldYourName->SetText(tmpPrevEditName);
        world().ui().SetSelected(inputFieldYourName, true);
        inputFieldYourName->ActivateInputField();
    }
    if (textPlayerName) textPlayerName->gameObject().SetActive(false);
    if (objPlayerNameNote) objPlayerNameNote->SetActive(true);
}

void SettingsController::OnYourNameEndEdit(const std::string& s) {
    if (s != tmpPrevEditName) {
        // Captures nothing of this screen, so a reply that arrives after it has closed touches
        // only the profile.
        auto send = [](const std::string& name) {
            DataManager* dm = DataManager::Instance;
            if (!dm || !AppManager::Instance || !AppManager::Instance->WebRequest) return;
            AppManager::Instance->WebRequest->EntryLBName(
                dm->UserID, name, [](const WebRequestData* d) {
                    if (DataManager::Instance) DataManager::Instance->CallbackUpdateLBName(d);
                });
        };
        // A blank entry gives the name up: the default is shown and an empty name is sent.
        if (IsBlank(s)) {
            if (textPlayerName) textPlayerName->text = DefaultName();
            send("");
        } else {
            // The line shows exactly what is sent, so 20 letters typed become the same 16 in both
            // places.
            std::string shown = CutName(s);
            if (textPlayerName) textPlayerName->text = shown;
            send(shown);
        }
    }
    // Runs for an unchanged name too, since the line must come back from its editing state either
    // way.
    if (inputFieldYourName) inputFieldYourName->SetText(" ");
    if (btnPlayerName) btnPlayerName->interactable = true;
    if (textPlayerName) textPlayerName->gameObject().SetActive(true);
    if (objPlayerNameNote) objPlayerNameNote->SetActive(false);
}
