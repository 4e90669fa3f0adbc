#pragma once
// "TrainingScene": the selected character goes into a timed training that runs on the wall
// clock, also while the game is closed. The player picks a length; while it runs, drinks shorten
// it by an hour each, an advert may give a free drink and a notification can announce the end;
// the collect button takes the XP offered (half of what was earned before the end, the full
// reward in the window after it, less and less later). The running training lives in the
// profile; this screen only computes and shows.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Notifications.h"
#include "game/app/ControllerBase.h"

namespace engine {
class Button;
class Image;
class Text;
class Transform;
}  // namespace engine

class AttentionPulse;
class CameraController;
class SoundManager;
class TrainingAI;
class TrainingController;

// One offered length of training.
class TrainingButton : public engine::Behaviour {
  public:
    int trainingMinutes = 30;
    TrainingController* trainingCtrl = nullptr;
    engine::Text* textMaxXP = nullptr;

    void CalcAndDisplayMaxXP();
    void OnClickTraining();

  protected:
    void Start() override;
};

class TrainingController : public ControllerBase {
  public:
    // ---- scene values
    engine::GameObject* panelTrainingStart = nullptr;
    engine::GameObject* panelTrainingNow = nullptr;
    engine::Text* textRemainingTime = nullptr;
    engine::Text* textXPonGetButton = nullptr;
    engine::GameObject* buttonReward = nullptr;
    std::function<void()> animRewardButton;  // plays the reward button's show animation
    engine::Button* buttonUseDrink = nullptr;
    AttentionPulse* animUseDrink = nullptr;  // the use-drink button's attention animation
    engine::GameObject* objButtonDrinkToXP = nullptr;
    engine::GameObject* drinkButton = nullptr;
    engine::Image* imageIconNotification = nullptr;
    engine::Text* textIconNotification = nullptr;  // the icon's glyph
    std::array<std::string, 2> onOffIconNotificationSprites{"OFF", "ON"};
    std::array<engine::Color, 2> onOffNotificationIconColors{};
    engine::Transform* playerSpawnPoint = nullptr;
    std::vector<engine::Transform*> runningPoint1;
    std::vector<engine::Transform*> runningPoint2;
    CameraController* myCameraController = nullptr;
    // Builds the figure of runner model 0..7 (the scene's character asset).
    std::function<engine::GameObject*(engine::World&, int model)> characterTemplate;
    // Applies the selected character's stored colours and textures to its figure.
    std::function<void(engine::GameObject*)> applyAppearance;

    // ---- run-time
    int playerSelectNum = 0;
    int selectMinutes = 0;
    int points = 0;
    bool isTrainingSuccess = false;
    bool flagReward = false;
    bool isChangeScene = false;
    bool isLockedRewardBtn = false;
    TrainingAI* trainingAI = nullptr;
    SoundManager* sm = nullptr;

    void OnClickTrainingStart(int min);
    void OnClickPointGet();
    void OnClickUseDrinkButton();
    void OnClickRewardButton();
    void OnClickDrinkToXP();
    void OnClickTrainingAlert();
    void OnClickTitle();
    static int CalcuBasePoint(int min);
    int CalcuBasePoint() const { return CalcuBasePoint(selectMinutes); }
    void CalculateRemainingTime();
    void ScheduleNotification();
    void SetNotificationIcon();

    // The end notification's texts.
    static engine::LocalNotification EndNotification(bool jp);

  protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

  private:
    engine::Routine ScheduleNotificationRoutine();
    void DrinkButtonStep();
    void CreateRunner();
    void PlaySE(int id);
    void RestartTrainingMusic();
};

void RegisterTrainingScene(engine::World& w);
