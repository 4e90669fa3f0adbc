/*
 * Drives one visit to the training screen. Start copies the saved state out of DataManager, picks
 * the panel to show and builds the runner; while a training runs, LateUpdate then works out the
 * time left, the XP on offer and the drink button afresh from the saved start time, so no
 * countdown is kept. Where a click changes the profile and also schedules the notification or
 * loads the title, the profile comes first. isChangeScene lets just one of the three exits act,
 * and callbacks that run later hold a life token so that they do nothing once the object is gone.
 */
#include "game/training/TrainingController.h"

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/app/AppManager.h"
#include "game/app/AttentionPulse.h"
#include "game/app/SoundManager.h"
#include "game/app/TextFormat.h"
#include "game/profile/DataManager.h"
#include "game/race/CameraController.h"
#include "game/training/TrainingAI.h"
#include "game/training/TrainingRules.h"

using namespace engine;

namespace {
// Falls back to English when there is no profile yet.
bool IsJP() {
    return DataManager::Instance && DataManager::Instance->IsJP();
}
}  // namespace

// ---------------------------------------------------------------- TrainingButton

void TrainingButton::Start() {
    CalcAndDisplayMaxXP();
}

// Shows the full reward for this button's own length: 30 minutes gives 30 × 39 = 1170.
// trainingMinutes has to be set before Start runs; a later change needs another call.
void TrainingButton::CalcAndDisplayMaxXP() {
    if (!textMaxXP) return;
    const std::string n = FormatGrouped(training_rules::FullReward(trainingMinutes));
    textMaxXP->text = IsJP() ? n + " XP 獲得" : "Earn " + n + " XP";
}

void TrainingButton::OnClickTraining() {
    if (trainingCtrl) trainingCtrl->OnClickTrainingStart(trainingMinutes);
}

// ---------------------------------------------------------------- TrainingController

int TrainingController::CalcuBasePoint(int min) {
    return training_rules::BasePoint(min);
}

LocalNotification TrainingController::EndNotification(bool jp) {
    LocalNotification n;
    n.title = jp ? "トレーニング完了！" : "Training is complete!";
    n.text = jp ? "トレーニングが完了しました。 パワーアップしてレースに挑みましょう！"
                : "Training is complete. Status up and challenge the race!";
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
    return n;
}

void TrainingController::Awake() {
    ControllerBase::Awake();
    // An object already marked for destruction must not take the tag, or a lookup by tag could
    // find the dying one.
    if (gameObject().destroyPending()) return;
    gameObject().SetTag("GameController");
}

void TrainingController::PlaySE(int id) {
    if (sm) sm->PlaySE(id);
}

void TrainingController::Start() {
    ControllerBase::Start();
    DataManager* dm = DataManager::Instance;
    if (!dm) return;
    sm = SoundManager::FindInstance(world());
    playerSelectNum = dm->charaSelectNum;

    const bool running = dm->trainingFlag;
    if (panelTrainingNow) panelTrainingNow->SetActive(running);
    if (panelTrainingStart) panelTrainingStart->SetActive(!running);
    AppManager::currentGamePhase = running ? GamePhase::TrainingNow : GamePhase::TrainingSetting;
    selectMinutes = dm->trainingTime;

    // The gift question is asked on every visit, whatever the advert state.
    const bool hit = AppManager::Instance && AppManager::Instance->IsHitGiftRewardAdTraining();
    // An offer needs both the gift draw and an advert that is ready now; OnClickRewardButton asks
    // about readiness again, since it can change in between.
    flagReward = hit && AdsManager::Instance && AdsManager::Instance->IsRewardAdsReady();
    if (buttonReward && !flagReward) buttonReward->SetActive(false);

    // Comes before the block below, which needs trainingAI to be set.
    CreateRunner();

    if (running) {
        if (trainingAI) trainingAI->TrainingRandom();
        if (sm) sm->PlayBGM(1);
        if (flagReward && animRewardButton) animRewardButton();
    } else if (sm) {
        sm->PlayBGM(2);
    }

    // Starts switched off so that DrinkButtonStep sees a change from off to on and starts the
    // attention animation with it.
    if (buttonUseDrink) buttonUseDrink->interactable = false;
    // Same threshold as in OnClickDrinkToXP, which tests again because drinks may have been used
    // since this was decided.
    if (objButtonDrinkToXP) objButtonDrinkToXP->SetActive(dm->drink >= 20);
    SetNotificationIcon();
    if (AdsManager::Instance) AdsManager::Instance->ShowBanner();
    CalculateRemainingTime();
}

void TrainingController::CreateRunner() {
    if (!characterTemplate) return;
    // Numbers above 7 reuse the eight models with the other texture: 10 becomes model 2 with
    // SetOtherTexture, while 2 is model 2 with SetNormalTexture.
    const int k = playerSelectNum > 7 ? playerSelectNum - 8 : playerSelectNum;
    GameObject* go = characterTemplate(world(), k);
    if (!go) return;
    go->BroadcastMessage(playerSelectNum > 7 ? "SetOtherTexture" : "SetNormalTexture");
    if (playerSpawnPoint) {
        go->transform().SetPosition(playerSpawnPoint->position());
        go->transform().SetRotation(playerSpawnPoint->rotation());
    }
    // Turns the figure to face the opposite way from the spawn point. It has to follow
    // SetRotation, which would overwrite the turn.
    go->transform().Rotate({0, 180, 0});
    if (applyAppearance) applyAppearance(go);
    trainingAI = go->AddComponent<TrainingAI>();
    if (myCameraController) myCameraController->targetTransform = &go->transform();
}

void TrainingController::LateUpdate() {
    CalculateRemainingTime();
    // Skipped while the panel is hidden, which includes the fade after a start, when the training
    // flag is already set.
    if (panelTrainingNow && panelTrainingNow->activeInHierarchy()) DrinkButtonStep();
}

// Does nothing without a running training, so points keeps its last value then. OnClickPointGet
// pays out exactly the points stored here, which is also the number on the collect button.
void TrainingController::CalculateRemainingTime() {
    DataManager* dm = DataManager::Instance;
    if (!dm || !dm->trainingFlag) return;
    const int sel = selectMinutes;
    const auto e =
        training_rules::ElapsedSince(dm->trainingStartTime, dm->NowLocal(), dm->usedDrinks);
    if (textRemainingTime)
        textRemainingTime->text =
            training_rules::FormatRemaining(training_rules::RemainingSeconds(sel, e.seconds));
    points = training_rules::OfferedPoints(sel, e.minutes);
    isTrainingSuccess = training_rules::IsTrainingSuccess(sel, e.minutes);
    if (textXPonGetButton) {
        const std::string n = FormatGrouped(points);
        textXPonGetButton->text = IsJP() ? n + " XP 獲得する" : "Get " + n + " XP";
    }
}

// Acts only when the state has to change, so Play and Stop are called once per switch and not on
// every frame.
void TrainingController::DrinkButtonStep() {
    DataManager* dm = DataManager::Instance;
    if (!buttonUseDrink || !dm) return;
    if (buttonUseDrink->interactable) {
        if (dm->drink <= 0 || isTrainingSuccess) {
            buttonUseDrink->interactable = false;
            if (animUseDrink) animUseDrink->Stop();
        }
    } else if (dm->drink > 0 && !isTrainingSuccess) {
        buttonUseDrink->interactable = true;
        if (animUseDrink) animUseDrink->Play();
    }
}

void TrainingController::OnClickTrainingStart(int min) {
    DataManager* dm = DataManager::Instance;
    // The flag is set below before the fade begins, so a second click during the fade is refused
    // here.
    if (!dm || dm->trainingFlag) return;
    selectMinutes = min;
    dm->SetTrainingFlag(true);
    dm->SetTrainingStart(min);
    auto life = gameObject().lifeToken();
    // Runs from the fade when there is an AppManager, so the panels change out of sight; otherwise
    // it runs at once. It may be called after the scene is gone, hence the token test before any
    // member is touched.
    auto swap = [this, life] {
        if (life.expired()) return;
        if (panelTrainingStart) panelTrainingStart->SetActive(false);
        if (panelTrainingNow) panelTrainingNow->SetActive(true);
        if (flagReward && animRewardButton) animRewardButton();
        if (trainingAI) trainingAI->TrainingRandom();
    };
    if (AppManager::Instance)
        AppManager::Instance->FadeInAction(swap);
    else
        swap();
    PlaySE(static_cast<int>(SEID::TrainingStart));
    if (sm) sm->PlayBGM(1);
    // Needs selectMinutes and the saved start time, so it stays after both are set.
    ScheduleNotification();
}

void TrainingController::OnClickPointGet() {
    DataManager* dm = DataManager::Instance;
    if (isChangeScene || !dm) return;
    isChangeScene = true;
    if (sm) sm->BGMFadeOutIn(0.5f, 2);
    // Clearing the flag first stops CalculateRemainingTime from filling points again after the
    // reset below, while the title is still loading.
    dm->SetTrainingFlag(false);
    dm->AddTrainingPoints(playerSelectNum, points);
    points = 0;
    world().notifications().Initialize();
    PlaySE(static_cast<int>(SEID::LevelUp));
    if (AppManager::Instance) AppManager::Instance->LoadScene("TitleScene");
}

// Relies on DrinkButtonStep to keep the button off when no drink is left.
void TrainingController::OnClickUseDrinkButton() {
    DataManager* dm = DataManager::Instance;
    if (!dm) return;
    PlaySE(static_cast<int>(SEID::LevelUp));
    dm->UseDrink();
    if (AppManager::Instance) {
        AppManager::Instance->SendDrinkLog(1);
        AppManager::Instance->DrawDrinksWithAnime();
    }
    // The end has moved, so the delay is worked out again, and only after UseDrink, because the
    // calculation reads usedDrinks.
    ScheduleNotification();
}

// Ends both outcomes of the reward click: it unlocks the button and brings the training music
// back.
void TrainingController::RestartTrainingMusic() {
    isLockedRewardBtn = false;
    if (sm) sm->BGMFadeIn(0.3f, 1);
}

// The lock holds from the click until RestartTrainingMusic, so repeated clicks cannot start a
// second advert.
void TrainingController::OnClickRewardButton() {
    if (isLockedRewardBtn) return;
    isLockedRewardBtn = true;
    if (sm) sm->BGMFadeOut(0.2f);
    PlaySE(static_cast<int>(SEID::ButtonOn));
    auto life = gameObject().lifeToken();
    // The wait of 0.25 s outlasts the 0.2 s fade, so the music is silent before the advert opens.
    world()
        .tweens()
        .DelayedCall(0.25f,
                     [this, life] {
                         if (life.expired()) return;
                         AdsManager* ads = AdsManager::Instance;
                         if (ads && ads->IsRewardAdsReady()) {
                             ads->ShowReward([this, life](bool isOK) {
                                 if (life.expired()) return;
                                 // The drink is given only when the advert reports success; the
                                 // music returns either way.
                                 if (isOK && DataManager::Instance) {
                                     DataManager::Instance->AddDrink(1);
                                     if (AppManager::Instance)
                                         AppManager::Instance->DrawDrinksWithAnime();
                                     if (buttonReward) buttonReward->SetActive(false);
                                     PlaySE(static_cast<int>(SEID::LevelUp));
                                 }
                                 RestartTrainingMusic();
                             });
                             return;
                         }
                         world()
                             .tweens()
                             .DelayedCall(0.5f,
                                          [this, life] {
                                              if (life.expired()) return;
                                              if (AdsManager::Instance)
                                                  AdsManager::Instance->ShowNotReadyVideoMessage();
                                              RestartTrainingMusic();
                                          })
                             .SetOwner(life);
                     })
        .SetOwner(life);
}

void TrainingController::OnClickDrinkToXP() {
    DataManager* dm = DataManager::Instance;
    if (isChangeScene || !dm) return;
    // Tested before isChangeScene is set, so a refused click leaves the other exits working.
    if (dm->drink < 20) return;
    isChangeScene = true;
    dm->AddTrainingPointsUsingDrink20(playerSelectNum);
    PlaySE(static_cast<int>(SEID::LevelUp));
    if (AppManager::Instance) AppManager::Instance->LoadScene("TitleScene");
}

// Leaves the training flag alone, so a running training goes on and is picked up by Start on the
// next visit.
void TrainingController::OnClickTitle() {
    if (isChangeScene) return;
    isChangeScene = true;
    PlaySE(static_cast<int>(SEID::ButtonBack));
    if (AppManager::Instance) AppManager::Instance->LoadScene("TitleScene");
}

void TrainingController::ScheduleNotification() {
    StartRoutine(ScheduleNotificationRoutine());
}

Routine TrainingController::ScheduleNotificationRoutine() {
    DataManager* dm = DataManager::Instance;
    if (dm && dm->isOnTrainingAlert) {
        const auto e =
            training_rules::ElapsedSince(dm->trainingStartTime, dm->NowLocal(), dm->usedDrinks);
        // Not clamped as the display is, so a training already over gives zero or less and
        // schedules nothing. With 60 minutes chosen and 600 s elapsed, 3000 s are left.
        const std::int64_t left = static_cast<std::int64_t>(selectMinutes) * 60 - e.seconds;
        if (left > 0) {
            Log("LocalNotification after " + std::to_string(left) + " sec.");
            LocalNotifications& n = world().notifications();
            n.Initialize();
            n.Schedule(EndNotification(dm->IsJP()), static_cast<double>(left));
        }
    }
    // Besides waiting a frame, this co_await is what makes the function a coroutine; without one
    // it would have to return a Routine itself.
    co_await NextFrame();
}

// Switching off takes effect at once, while switching on is saved only from the dialog's Yes
// callback. Without an AppManager there is no dialog and the alert stays off.
void TrainingController::OnClickTrainingAlert() {
    DataManager* dm = DataManager::Instance;
    if (!dm) return;
    PlaySE(static_cast<int>(SEID::ButtonOn));
    if (dm->isOnTrainingAlert) {
        // An end notification already scheduled stays in place.
        dm->SetTrainingAlertAndSave(false);
        SetNotificationIcon();
        return;
    }
    if (!AppManager::Instance) return;
    const bool jp = dm->IsJP();
    auto life = gameObject().lifeToken();
    AppManager::Instance->ShowCommonMessageDialog(
        jp ? "トレーニングの完了を通知しますか？"
           : "Do you want to be notified of the end of training?",
        jp ? "いいえ" : "No", true, nullptr, "", jp ? "はい" : "Yes", false, [this, life] {
            if (life.expired() || !DataManager::Instance) return;
            DataManager::Instance->SetTrainingAlertAndSave(true);
            SetNotificationIcon();
            world()
                .tweens()
                .DelayedCall(0.1f,
                             [this, life] {
                                 if (!life.expired()) ScheduleNotification();
                             })
                .SetOwner(life);
        });
}

void TrainingController::SetNotificationIcon() {
    const bool on = DataManager::Instance && DataManager::Instance->isOnTrainingAlert;
    // Index 0 is off and 1 is on in both the glyph and the colour array.
    const std::size_t i = on ? 1 : 0;
    if (textIconNotification) textIconNotification->text = onOffIconNotificationSprites[i];
    if (imageIconNotification) imageIconNotification->color = onOffNotificationIconColors[i];
}
