#pragma once
// Consent manager. Until the consent form is built this stand-in decides to skip consent, so
// the advert start-up path goes straight on.
#include <functional>

#include "engine/Behaviour.h"

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

class UmpManager : public engine::Behaviour {
  public:
    bool IsConsentFormLoaded = false;
    bool IsSkipUmp = true;
    ConsentStatus consentStatus = ConsentStatus::NotRequired;
    // Called when the consent form is dismissed; single slot, the later setter wins.
    std::function<void()> callbackConsentFormEnd;

    // Whether the settings screen offers the consent form (only inside the consent region).
    bool IsDisplayConsentButton() const {
        return consentStatus == ConsentStatus::Required || consentStatus == ConsentStatus::Obtained;
    }
    bool IsGDPR() const { return IsDisplayConsentButton(); }
    // Whether the given consent lets adverts be shown.
    bool CanShowAds() const { return consentStatus != ConsentStatus::Required; }
    // Shows the consent form; the stand-in has none, so it closes at once.
    void ShowForm() {
        if (callbackConsentFormEnd) callbackConsentFormEnd();
    }
};
