#pragma once
// The consent manager: asks our consent service whether consent is needed, keeps its form,
// shows it when consent is required (or when the settings screen asks), and answers the three
// questions from the TCF values the form leaves in the consent store.
#include <array>
#include <functional>
#include <string>

#include "engine/Behaviour.h"

class ConsentForm;
struct GameSettings;

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

class UmpManager : public engine::Behaviour {
  public:
    bool IsConsentFormLoaded = false;
    bool IsSkipUmp = false;
    ConsentStatus consentStatus = ConsentStatus::Unknown;
    // Called when the consent form is dismissed; single slot, the later setter wins.
    std::function<void()> callbackConsentFormEnd;
    // Whether the player is where the consent rules apply (a setting on the desktop).
    bool consentRegion = true;
    std::array<std::string, 3> testDeviceIds{"zf-test-1", "zf-test-2", "zf-test-3"};

    void Configure(const GameSettings& s);
    void ShowForm();
    bool IsGDPR() const;
    bool CanShowAds() const;
    bool CanShowPersonalizedAds() const;
    bool IsDisplayConsentButton() const { return IsGDPR(); }
    bool IsConsentStatusRequired() const { return consentStatus == ConsentStatus::Required; }
    void SetCallbackConsentFormEnd(std::function<void()> action) {
        callbackConsentFormEnd = std::move(action);
    }
    void ResetConsent();
    ConsentForm* form() const { return form_; }
    // The form reports the player's choice here.
    void OnFormDismissed();

  protected:
    void Start() override;

  private:
    void RequestConsentInfoUpdate();
    void LoadForm();
    ConsentStatus StatusFromStore() const;
    ConsentForm* form_ = nullptr;
};
