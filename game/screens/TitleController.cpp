/*
 * Runs the title scene from its first frame to the jump into another screen. Start reads the
 * profile, builds the runner unless a training is running, and then either plays the logo intro or
 * snaps the panels to their final state. The intro is a chain: the logo animation ends in
 * OnCompleteTitleLogoAnimation, which starts the menu animation, which ends in
 * OnCompleteMenuAnimation, where the menu becomes clickable. Start then picks between the normal
 * hub and the notice for a flagged profile. Menu handlers leave through LoadSceneIfReady, and
 * several of them share isChangeScene to ignore further clicks once a load has begun.
 */
#include "game/screens/TitleController.h"

#include "engine/Animator.h"
#include "engine/DateTime.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/app/AppManager.h"
#include "game/app/SoundManager.h"
#include "game/app/TextFormat.h"
#include "game/profile/DataManager.h"
#include "game/race/RunnerFigure.h"
#include "game/screens/DailyBonusController.h"
#include "game/screens/PanelAnimation.h"
#include "game/screens/PopAnimation.h"
#include "game/training/TrainingAI.h"

// Static, so the value survives from one title scene to the next: the controller goes with its
// scene, while "intro already played" has to be remembered.
bool TitleController::flagTitleLogoAnim = false;
std::weak_ptr<const void> TitleController::logoFlagRun_;

namespace {
constexpr int kBgmTraining = 1;
constexpr int kBgmMenu = 2;

// The singleton is looked up on each call and may be null, which is why callers test the result
// before using it.
SoundManager* Sound() {
    return SoundManager::Instance;
}
AdsManager* Ads() {
    return AdsManager::Instance;
}
bool IsJP() {
    return DataManager::Instance && DataManager::Instance->IsJP();
}
}  // namespace

// Modes 0 to 3 count as tutorial and 4 or more as finished. Without a profile the answer is false.
bool TitleController::Tutorial() const {
    return DataManager::Instance && DataManager::Instance->tutorialMode < 4;
}

void TitleController::Start() {
    ControllerBase::Start();
    // The base Start can leave this object marked for destruction; nothing may be set up on it
    // after that.
    if (gameObject().destroyPending()) return;
    DataManager* dm = DataManager::Instance;
    AppManager* am = AppManager::Instance;
    if (!dm || !am) return;
    AppManager::currentGamePhase = GamePhase::Title;
    world().SetTimeScale(1);
    // Both sides are locked before comparing. If the remembered application manager is gone, the
    // left side is null, differs from the living one, and the intro is allowed again. Holding only
    // a weak pointer keeps this static from prolonging the old object's life.
    if (logoFlagRun_.lock() != am->gameObject().lifeToken().lock()) {
        flagTitleLogoAnim = false;
        logoFlagRun_ = am->gameObject().lifeToken();
    }
    // The stored sound switches come first, so a muted player hears nothing from the first frame.
    ApplySoundSwitches();

    am->ReportScoreTimeToGameService();
    am->SetTimeRankText(textRank);
    // Anything below 0.1 counts as no record, so a best time of 0 shows the dashes while 12.345 is
    // formatted with three decimals.
    if (textBest) textBest->text = dm->bestTime < 0.1f ? "--.---" : FormatFloat(dm->bestTime, 3);
    am->LoadWebConfig();

    const bool training = dm->trainingFlag;
    for (engine::Button* b : buttonGame)
        if (b) b->interactable = !training;
    // Set before CreateRunner and ShowTutorial, which both read it.
    playerSelectNum = dm->charaSelectNum;

    if (!training) {
        // The runner has to exist before SetGUINoAnimation, which places it and reveals the status
        // panel only when there is one. In the training branch no runner is made, so that panel
        // stays hidden.
        CreateRunner();
        if (flagTitleLogoAnim) {
            SetGUINoAnimation();
            if (Sound()) Sound()->PlayBGM(kBgmMenu);
        } else {
            if (animTitleLogo) animTitleLogo->Play();
            // Set as soon as the intro starts, not when it ends, so leaving halfway still counts
            // as having seen it. The music is not started here because
            // OnCompleteTitleLogoAnimation does that.
            flagTitleLogoAnim = true;
            if (Ads()) Ads()->LoadReward();
        }
    } else {
        if (flagTitleLogoAnim) {
            SetGUINoAnimation();
            if (Sound()) Sound()->PlayBGM(kBgmTraining);
            if (animTrainingButton) animTrainingButton->Replay();
        } else {
            if (animTitleLogo) animTitleLogo->Play();
            if (animTrainingButton) animTrainingButton->Replay();
            flagTitleLogoAnim = true;
        }
    }

    const int cleared = dm->NumOfTimeAttackDataCleared();
    // This overrides what the loop over buttonGame set for the same button, so it must come after
    // it. With 3 cleared entries the button is off and the lock tag shows; with 4 it is on and the
    // tag goes. During a training with 4 cleared, the button is off but carries no tag.
    if (buttonMultiPlay) buttonMultiPlay->interactable = !training && cleared > 3;
    if (objLockMultiPlay) objLockMultiPlay->SetActive(cleared < 4);

    ShowTutorial();
    StartRoutine(PresentBoxRoutine());
    // Checked before flagCheat is read below, so a profile flagged by this very check gets the
    // notice on this visit.
    CheckCheat();

    if (!dm->flagCheat) {
        if (panelForCheat) panelForCheat->SetActive(false);
        StartRoutine(LoginBonusRoutine());
        if (Ads()) {
            Ads()->LoadBanner();
            Ads()->LoadOpenAd();
        }
        return;
    }
    if (panelTitleAll) panelTitleAll->SetActive(false);
    if (panelForCheat) panelForCheat->SetActive(true);
    if (textUserID) textUserID->text = "ID: " + (dm->UserID.empty() ? "---" : dm->UserID);
    if (Ads()) {
        Ads()->LoadInste();
        Ads()->LoadBanner();
    }
    // The ads manager is looked up again when the two seconds are over, as it may be gone by then.
    // The owner token ties the pending call to this object's life.
    world()
        .tweens()
        .DelayedCall(2.0f,
                     [] {
                         if (!Ads()) return;
                         Ads()->ShowBanner();
                         Ads()->ShowInste(nullptr);
                     })
        .SetOwner(gameObject().lifeToken());
}

void TitleController::ApplySoundSwitches() {
    DataManager* dm = DataManager::Instance;
    if (!Sound() || !dm) return;
    // The profile stores "off" switches while the sound manager takes "on" values, hence the
    // comparison: a stored 0 passes true, a stored 1 passes false.
    Sound()->ChangeSEOnOff(dm->seOff == 0);
    Sound()->ChangeBGMOnOff(dm->bgmOff == 0);
}

void TitleController::CreateRunner() {
    // Characters above 7 reuse the eight models with another texture: 11 gives model 3 and
    // "SetOtherTexture", while 3 gives model 3 and "SetNormalTexture". The template takes the
    // reduced number, but RunnerFigure::Create and applyAppearance take the full one.
    const int model = playerSelectNum > 7 ? playerSelectNum - 8 : playerSelectNum;
    runner = characterTemplate
                 ? characterTemplate(model)
                 : &RunnerFigure::Create(world(), playerSelectNum, "Character")->gameObject();
    if (!runner) return;
    engine::Transform& t = runner->transform();
    // Parked far below the stage until PlaceRunnerAtStage moves it, so it is not seen while the
    // logo slides in.
    t.localPosition = {0, -1000, 0};
    t.localScale = {1.56f, 1.56f, 1.56f};
    t.localRotation = engine::Quat::Euler({0, 155, 0});
    if (auto* anim = runner->GetComponent<engine::Animator>()) {
        anim->SetFloat("Speed", 0);
        anim->Play("idle");
    }
    // The version's texture first, then the stored colours or texture choice.
    if (applyAppearance) {
        applyAppearance(runner, playerSelectNum);
    } else {
        runner->BroadcastMessage(playerSelectNum > 7 ? "SetOtherTexture" : "SetNormalTexture");
    }
    // Only for the level-up celebration; the showcase runner never trains.
    trainingAI = runner->AddComponent<TrainingAI>();
}

void TitleController::PlaceRunnerAtStage() {
    if (runner && playerSpawnPoint) {
        runner->transform().localPosition = playerSpawnPoint->position();
    }
}

// Needs a loaded profile, which Start has checked. Both arrows are switched off first, then at
// most one comes back: the first in mode 1, the second in mode 2 if at least one point is
// affordable. Mode 3 shows none. The listed menu objects are only ever hidden here, never shown
// again, so they return when the scene is built anew.
void TitleController::ShowTutorial() {
    DataManager* dm = DataManager::Instance;
    const int mode = dm->tutorialMode;
    if (objSkipTutorial) objSkipTutorial->SetActive(mode < 4);
    if (objTutorialAroow_1) objTutorialAroow_1->SetActive(false);
    if (objTutorialAroow_2) objTutorialAroow_2->SetActive(false);
    if (mode > 3) return;
    for (engine::GameObject* go : HiddenObjectForTutorial_1)
        if (go) go->SetActive(false);
    if (objTutorialAroow_1) objTutorialAroow_1->SetActive(mode == 1);
    if (objTutorialAroow_2)
        objTutorialAroow_2->SetActive(mode == 2 && dm->AffordablePoints(playerSelectNum) >= 1);
}

engine::Routine TitleController::PresentBoxRoutine() {
    co_await engine::WaitSeconds(1.0f);
    DataManager* dm = DataManager::Instance;
    // A flagged profile is asked even during the tutorial: the present box is the only way the
    // server can lift the flag, and the tutorial cannot be left behind the notice.
    if (dm && (dm->tutorialMode > 3 || dm->flagCheat) && AppManager::Instance)
        AppManager::Instance->CheckPBox();
}

engine::Routine TitleController::LoginBonusRoutine() {
    co_await engine::WaitSeconds(0.5f);
    if (!Tutorial() && dailyBonusDialog) dailyBonusDialog->ShowDailyBonusDialog();
}

engine::Routine TitleController::PlaceRunnerRoutine() {
    co_await engine::WaitSeconds(0.6f);
    PlaceRunnerAtStage();
}

void TitleController::CheckCheat() {
    DataManager* dm = DataManager::Instance;
    if (!dm) return;
    // A training cannot have begun in the future, so a start time ahead of the clock means the
    // clock went back. One second of slack is allowed: 0.5 s ahead passes, 2 s ahead is flagged.
    if (dm->trainingStartTime > dm->NowLocal() + engine::kTicksPerSecond) {
        Log("trainingStartTime Cheat !! ");
        dm->SetFlagCheatAndSave(false);
    } else {
        Log("trainingStartTime Cheat Check Ok");
    }
}

// Reaches the end state of the intro without playing it. The logo's move is added to its current
// position, so this may run only once per built scene; a second call would shift the logo again.
void TitleController::SetGUINoAnimation() {
    if (rectTitle && animTitleLogo)
        rectTitle->anchoredPosition = rectTitle->anchoredPosition + animTitleLogo->moveBy;
    if (panelMenuGroup) {
        panelMenuGroup->alpha = 1;
        panelMenuGroup->interactable = true;
        panelMenuGroup->blocksRaycasts = true;
    }
    if (runner) {
        PlaceRunnerAtStage();
        if (panelStatusGroup) panelStatusGroup->alpha = 1;
    }
}

void TitleController::OnCompleteTitleLogoAnimation() {
    // Stays locked until OnCompleteMenuAnimation, so no button reacts while the menu is still
    // sliding.
    if (panelMenuGroup) panelMenuGroup->interactable = false;
    if (animPanelMenu) animPanelMenu->Play();
    if (runner && animPanelStatus) animPanelStatus->Play();
    const bool training = DataManager::Instance && DataManager::Instance->trainingFlag;
    if (Sound()) Sound()->PlayBGM(training ? kBgmTraining : kBgmMenu);
    StartRoutine(PlaceRunnerRoutine());
}

void TitleController::OnCompleteMenuAnimation() {
    if (panelMenuGroup) panelMenuGroup->interactable = true;
    if (Ads()) {
        Ads()->ShowBanner();
        Ads()->LoadReward();
    }
}

void TitleController::OnDialogHidden() {
    if (Ads()) Ads()->ShowBanner();
}

// ---------------------------------------------------------------- menu

void TitleController::AfterMenuAction() {
    if (Ads()) Ads()->LoadBanner();
}

// The result tells whether a load was requested. Callers store it in isChangeScene, so a missing
// scene leaves the menu usable while a real load blocks further clicks.
bool TitleController::LoadSceneIfReady(const std::string& sceneName, bool withLoading) {
    if (!AppManager::Instance || !world().HasScene(sceneName)) {
        ShowComingSoon();
        return false;
    }
    AppManager::Instance->LoadScene(sceneName, withLoading);
    return true;
}

void TitleController::ShowComingSoon() {
    if (!AppManager::Instance) return;
    const bool jp = IsJP();
    AppManager::Instance->ShowCommonMessageDialog(
        jp ? "この画面はまもなく登場します。\nお楽しみに！"
           : "This screen is coming soon.\nStay tuned!",
        "OK", true);
}

void TitleController::OnClickTimeAttack() {
    if (isChangeScene) return;
    OnClickPlaySE(static_cast<int>(SEID::ButtonOn));
    DataManager* dm = DataManager::Instance;
    // Mode 3 is the step that waits for this click, so going to the race completes it.
    if (dm && dm->tutorialMode == 3) dm->NextTutorial();
    isChangeScene = LoadSceneIfReady("GameScene", true);
    AfterMenuAction();
}

void TitleController::OnClickNetworkPlay() {
    OnClickPlaySE(static_cast<int>(SEID::ButtonOn));
    // Tested here, ahead of LoadSceneIfReady, because a missing lobby gets its own dialog with a
    // way into Time Attack instead of the plain "coming soon" one.
    if (world().HasScene("LobbyScene")) {
        LoadSceneIfReady("LobbyScene");
    } else if (AppManager::Instance) {
        // Until the lobby is built, offer the race that is.
        const bool jp = IsJP();
        AppManager::Instance->ShowCommonMessageDialog(
            jp ? "オンライン対戦は準備中です。\nタイムアタックで腕を磨きませんか？"
               : "Online races are on their way.\nSharpen your sprint in Time Attack?",
            jp ? "タイムアタックへ" : "Time Attack", true, [this] { OnClickTimeAttack(); },
            jp ? "オンライン対戦" : "Online Race", jp ? "とじる" : "Close", false, nullptr);
    }
    AfterMenuAction();
}

void TitleController::OnClickTrainingScene() {
    if (isChangeScene) return;
    OnClickPlaySE(static_cast<int>(SEID::ButtonOn));
    isChangeScene = LoadSceneIfReady("TrainingScene");
    AfterMenuAction();
}

void TitleController::OnClickCharaSelect() {
    if (isChangeScene) return;
    OnClickPlaySE(static_cast<int>(SEID::ButtonOn));
    isChangeScene = LoadSceneIfReady("SelectScene", true);
    AfterMenuAction();
}

void TitleController::OcClickSettings() {
    if (isChangeScene) return;
    OnClickPlaySE(static_cast<int>(SEID::ButtonOn));
    isChangeScene = LoadSceneIfReady("SettingsScene");
    AfterMenuAction();
}

void TitleController::OnClickLeaderBoard() {
    OnClickPlaySE(static_cast<int>(SEID::ButtonOn));
    if (DataManager::Instance) DataManager::Instance->WitchRankingSelected = 0;
    LoadDialogScene(
        "DialogRanking", nullptr,
        [] {
            AppManager::currentGamePhase = GamePhase::Title;
            if (Ads()) Ads()->ShowBanner();
        },
        nullptr);
    AfterMenuAction();
}

void TitleController::OnClickSkipTutorial() {
    OnClickPlaySE(static_cast<int>(SEID::ButtonOn));
    if (DataManager* dm = DataManager::Instance)
        for (int i = 0; i < 5; ++i) dm->NextTutorial();
    // Reloading is what brings back the menu objects ShowTutorial has hidden.
    if (AppManager::Instance) AppManager::Instance->LoadScene("TitleScene");
    AfterMenuAction();
}

void TitleController::HideTutorialArrowForLvup() {
    if (objTutorialAroow_2) objTutorialAroow_2->SetActive(false);
}

void TitleController::OnClickPlaySE(int n) {
    if (Sound()) Sound()->PlaySE(n);
}

void TitleController::PlayLevelUpAnim() {
    // There is no runner while a training is running, and the call then does nothing.
    if (runner) runner->BroadcastMessage("PlayLevelUpAnim");
}
