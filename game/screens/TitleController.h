#pragma once
// "TitleScene": the hub. The logo slides in on the first visit of a run, the player's runner
// stands on its stage with the best time and rank beside it, the coin and drink counters, and the
// menu. It also hosts the first-run tutorial, the daily bonus, the present box and, for a profile
// whose clock was set back, a notice with the user id instead of the menu. Screens it leads to
// that are not built yet answer "coming soon".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/ControllerBase.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

class CoinButton;
class DailyBonusController;
class DrinkButton;
class PanelAnimation;
class PopAnimation;

class TitleController : public ControllerBase {
  public:
    // Scene values.
    std::vector<engine::Button*> buttonGame;  // disabled while a training runs
    engine::Transform* playerSpawnPoint = nullptr;
    PanelAnimation* animTitleLogo = nullptr;
    PopAnimation* animTrainingButton = nullptr;
    engine::RectTransform* rectTitle = nullptr;
    PanelAnimation* animPanelMenu = nullptr;
    engine::CanvasGroup* panelMenuGroup = nullptr;
    PanelAnimation* animPanelStatus = nullptr;
    engine::CanvasGroup* panelStatusGroup = nullptr;
    std::vector<engine::GameObject*> HiddenObjectForTutorial_1;
    engine::GameObject* objTutorialAroow_1 = nullptr;
    engine::GameObject* objTutorialAroow_2 = nullptr;
    engine::GameObject* objSkipTutorial = nullptr;
    engine::Button* buttonMultiPlay = nullptr;
    engine::GameObject* objLockMultiPlay = nullptr;
    DailyBonusController* dailyBonusDialog = nullptr;
    engine::GameObject* panelTitleAll = nullptr;
    engine::GameObject* panelForCheat = nullptr;
    engine::Text* textUserID = nullptr;
    engine::Text* textBest = nullptr;
    engine::Text* textRank = nullptr;
    CoinButton* coinButton = nullptr;
    DrinkButton* drinkButton = nullptr;
    // Makes the runner of a model number 0 to 7 (the "Character/Character" resources).
    std::function<engine::GameObject*(int model)> characterTemplate;
    // Applies the stored colours or texture of a character to its runner.
    std::function<void(engine::GameObject* runner, int character)> applyAppearance;

    // State.
    int playerSelectNum = 0;
    engine::Behaviour* trainingAI = nullptr;
    engine::GameObject* runner = nullptr;
    bool isChangeScene = false;
    static bool flagTitleLogoAnim;

    // Menu and tutorial.
    void OnClickTimeAttack();
    void OnClickNetworkPlay();
    void OnClickTrainingScene();
    void OnClickCharaSelect();
    void OnClickLeaderBoard();
    void OcClickSettings();
    void OnClickSkipTutorial();
    void HideTutorialArrowForLvup();
    void OnClickPlaySE(int n);
    void PlayLevelUpAnim();

    // Animation and dialog events.
    void OnCompleteTitleLogoAnimation();
    void OnCompleteMenuAnimation();
    void OnDialogHidden();

    void CheckCheat();
    void SetGUINoAnimation();
    // Loads the scene when it is built (true); otherwise says "coming soon" (false).
    bool LoadSceneIfReady(const std::string& sceneName, bool withLoading = false);
    void ShowComingSoon();

  protected:
    void Start() override;

  private:
    void CreateRunner();
    void PlaceRunnerAtStage();
    void ApplySoundSwitches();
    void ShowTutorial();
    void AfterMenuAction();
    engine::Routine LoginBonusRoutine();
    engine::Routine PresentBoxRoutine();
    engine::Routine PlaceRunnerRoutine();
    bool Tutorial() const;
    // The run (application manager) that set flagTitleLogoAnim; a new run starts it afresh.
    static std::weak_ptr<const void> logoFlagRun_;
};
