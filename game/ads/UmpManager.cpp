/*
 * Keeps the consent status in step with the preference store and opens the form when an answer is
 * needed. Start() schedules a check that reads the status, stores the region and calls LoadForm().
 * When the form is dismissed the status is read again and the registered callback runs, which is
 * how AppManager resumes its advert setup. The store is the source of truth; consentStatus is a
 * copy refreshed at these points.
 */
#include "game/ads/UmpManager.h"

#include "engine/Prefs.h"
#include "engine/World.h"
#include "game/ads/ConsentForm.h"
#include "game/ads/TcfConsent.h"
#include "game/app/GameSettings.h"
#include "game/profile/DataManager.h"

void UmpManager::Configure(const GameSettings& s) {
    // The delayed check and StatusFromStore() read this, so it has to be set before the check runs
    // to count for it.
    consentRegion = s.consentRegion;
}

void UmpManager::Start() {
    for (const std::string& id : testDeviceIds) Log("consent debug geography EEA for " + id);
    RequestConsentInfoUpdate();
    // Clearing the flags after the request works because the check runs on a later frame, and only
    // then does LoadForm() set the first one.
    IsConsentFormLoaded = false;
    IsSkipUmp = false;
}

ConsentStatus UmpManager::StatusFromStore() const {
    if (!consentRegion) return ConsentStatus::NotRequired;
    const engine::Prefs& p = world().consentPrefs();
    // An answer counts only for the current policy version, so raising kPolicyVersion makes
    // players answer again. The default 0 never matches.
    const bool answered = !p.GetString(tcf::KeyTCString).empty() &&
                          p.GetInt("IABTCF_PolicyVersion", 0) == tcf::kPolicyVersion;
    return answered ? ConsentStatus::Obtained : ConsentStatus::Required;
}

void UmpManager::RequestConsentInfoUpdate() {
    // The service answers on a later frame, as a device's consent service does.
    world()
        .tweens()
        .DelayedCall(
            0.0f,
            [this] {
                consentStatus = StatusFromStore();
                engine::Prefs& p = world().consentPrefs();
                // The region is part of the TCF values whatever the player chose.
                if (p.GetInt(tcf::KeyGdprApplies, -1) != (consentRegion ? 1 : 0)) {
                    // Also reached when the key is missing, since the default -1 equals neither 1
                    // nor 0. An unchanged region causes no write.
                    p.SetInt(tcf::KeyGdprApplies, consentRegion ? 1 : 0);
                    p.Save();
                }
                // Comes after the status is set, because LoadForm() decides on it.
                LoadForm();
            },
            true)
        .SetOwner(gameObject().lifeToken());
}

void UmpManager::LoadForm() {
    // Built once and reused, as this also runs after each dismissal.
    if (!form_) form_ = ConsentForm::Build(world(), &gameObject(), this);
    IsConsentFormLoaded = true;
    DataManager* dm = DataManager::Instance;
    const bool anyAdsOn = dm && (dm->IsAdsOn() || dm->IsAdsRewardOn());
    // Without a DataManager, or with both advert kinds off, the form is not opened by itself;
    // ShowForm() can still be called.
    if (consentStatus == ConsentStatus::Required && anyAdsOn) ShowForm();
}

void UmpManager::ShowForm() {
    if (!form_ || !IsConsentFormLoaded) {
        Log("ShowForm: no consent form is loaded");
        return;
    }
    form_->Open();
}

void UmpManager::OnFormDismissed() {
    // The form must have stored its answer by now. If the status is still Required and adverts are
    // on, LoadForm() opens the form again.
    consentStatus = StatusFromStore();
    LoadForm();
    if (callbackConsentFormEnd) {
        // Runs a copy, because the callback may set a new one, which would destroy the function
        // while it is running.
        auto cb = callbackConsentFormEnd;
        cb();
    }
}

bool UmpManager::IsGDPR() const {
    return tcf::IsGDPR(world().consentPrefs());
}

bool UmpManager::CanShowAds() const {
    return tcf::CanShowAds(world().consentPrefs());
}

bool UmpManager::CanShowPersonalizedAds() const {
    return tcf::CanShowPersonalizedAds(world().consentPrefs());
}

void UmpManager::ResetConsent() {
    tcf::ClearTcfKeys(world().consentPrefs());
    // Inside the consent region this becomes Required, as the TC string is gone. The form is not
    // opened here.
    consentStatus = StatusFromStore();
}
