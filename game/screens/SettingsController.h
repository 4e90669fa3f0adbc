#pragma once
// The settings screen "SettingsScene": the race tap-button layout, the language, the sound and
// advert switches, go support, the training alert, the leaderboard name, the user id, the
// advert consent form and a review of the app.
#include <string>
#include <vector>

#include "engine/Behaviour.h"

namespace engine {
class Button;
class Image;
class InputField;
class Text;
}  // namespace engine

class SegmentController;
struct WebRequestData;

class SettingsController : public engine::Behaviour {
  public:
    static constexpr int kMaxNameLength = 16;  // characters
    // Scene values.
    std::vector<engine::Image*> imageFrameForButtonSetting;
    std::vector<engine::Text*> textForButtonSetting;
    engine::Text* textUserID = nullptr;
    engine::GameObject* objPlayerNameNote = nullptr;
    engine::InputField* inputFieldYourName = nullptr;
    engine::Text* textPlayerName = nullptr;
    engine::Button* btnPlayerName = nullptr;
    SegmentController* segLanguage = nullptr;
    engine::GameObject* objAdsConsent = nullptr;
    engine::GameObject* objNoteOfRewardButton = nullptr;
    std::string storeUrl;  // the app's store page (a build setting)

    // Run-time.
    bool isChangeScene = false;
    int cntWriteReviewClicked = 0;
    std::string tmpPrevEditName;

    void OnClickButtonType(int n);
    void OnClickTitle();
    void OnClickWriteReview();
    void OnClickAdsConsent();
    void OnClickYourNameForEdit();
    void OnYourNameEndEdit(const std::string& s);
    void ChangeButtonSettingActive(int n);
    void SetYourName();
    void SetNoteOfRewardButton();
    void OnSelectedLanguage(int idx);
    void CallbackConsentFormEnd();
    // The name shown when the player has none: the user id's default name.
    std::string DefaultName() const;
    // The first `kMaxNameLength` characters (code points) of s.
    static std::string CutName(const std::string& s);

  protected:
    void Start() override;

  private:
    bool IsJP() const;
};

void RegisterSettingsScene(engine::World& w, const std::string& storeUrl);
