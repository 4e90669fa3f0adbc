/*
 * Runs a race scene from the level choice to the podium and out again. A level click seeds the
 * race's random source, builds four runners, launches the start coroutine and begins the
 * recording. Update then refreshes the display until every runner has a finishing place, which
 * starts the result coroutine; that one stores the time, points and coins and fades to the podium.
 * charaList is in lane order and playerNum is the player's lane, so both must be filled before
 * anything asks for the player's runner. Flags such as flagLevelSelected and gameResultflag keep
 * the one-time steps from repeating.
 */
#include "game/race/GameController.h"
#include "game/race/ResultShare.h"

#include <cmath>
#include <cstdio>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/ads/MyAdVideoManager.h"
#include "game/app/AppManager.h"
#include "game/app/ControllerBase.h"
#include "game/app/SoundManager.h"
#include "game/app/TextFormat.h"
#include "game/profile/DataManager.h"
#include "game/race/CameraController.h"
#include "game/race/CharaController.h"
#include "game/race/EnemyAIScript.h"
#include "game/race/GhostRunner.h"
#include "game/race/PanelRank.h"
#include "game/race/PlayerInputScript.h"
#include "game/race/ReplayFiles.h"
#include "game/race/StatsView.h"

using namespace engine;

namespace {
constexpr Color kYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr Color kRed{1, 0, 0, 1};
// How long the start verdict ("ROCKET START!", "FALSE START...") stays up once shown.
constexpr float kStartVerdictSeconds = 1.5f;

// An unset scene reference is skipped, so callers can pass optional objects without checking them
// first.
void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

void GameController::PlaySE(int id) {
    if (sm_) sm_->PlaySE(id);
}

// Returns null until MakeCharacters has filled charaList, so the per-frame methods test the result
// instead of tracking the race's phase.
CharaController* GameController::PlayerRunner() const {
    return playerNum >= 0 && static_cast<std::size_t>(playerNum) < charaList.size()
               ? charaList[static_cast<std::size_t>(playerNum)]
               : nullptr;
}

void GameController::Awake() {
    DestroyIfLaunching(*this);
}

// ---------------------------------------------------------------- set-up

void GameController::Start() {
    Log("GameController Start()");
    // OnClickPause sets the world's time scale to 0, so a new race puts it back before anything
    // here waits on a delay.
    world().SetTimeScale(1);
    sm_ = SoundManager::FindInstance(world());
    DataManager& dm = *DataManager::Instance;
    playerSelectNum = dm.charaSelectNum;
    charaList.clear();

    Show(uiPanels[0], false);
    Show(uiPanels[1], false);
    Show(imageReady, false);
    Show(imageGo, false);
    Show(objButtonPause, false);
    Show(objPausePanel, false);
    Show(rawImageShare, false);
    Show(rectShareImageExpand, false);

    for (std::size_t i = 0; i < buttonLevelSelect.size(); ++i)
        if (buttonLevelSelect[i])
            buttonLevelSelect[i]->interactable = dm.CheckTimeAttackDataOpen(static_cast<int>(i));
    Show(objPanelFinalLevel, dm.IsFinalLevelOpened());
    Show(objCrownIcon, dm.IsFinalLevelCleared());

    // The number of cleared levels doubles as the index of the next button: with levels 0 and 1
    // cleared, k is 2 and the arrow goes to button 2. When k reaches the number of buttons there
    // is nothing left to point at.
    int k = dm.NumOfTimeAttackDataCleared();
    if (k < static_cast<int>(buttonLevelSelect.size()) && dm.tutorialMode <= 3 &&
        objTutorialArrow_Select) {
        // The lambda uses this, so the delayed call is tied to the object's life token.
        world()
            .tweens()
            .DelayedCall(
                0.2f,
                [this, k] {
                    auto* arrow = objTutorialArrow_Select->GetComponent<RectTransform>();
                    auto* rt = buttonLevelSelect[static_cast<std::size_t>(k)]
                                   ->gameObject()
                                   .GetComponent<RectTransform>();
                    if (!arrow || !rt) return;
                    arrow->anchoredPosition.x = rt->anchoredPosition.x;
                    objTutorialArrow_Select->SetActive(true);
                    char buf[160];
                    std::snprintf(
                        buf, sizeof buf,
                        "rt.name:%s rt.anchoredPosition.x:%g rtArrow.anchoredPosition.y:%g",
                        rt->gameObject().name().c_str(),
                        static_cast<double>(rt->anchoredPosition.x),
                        static_cast<double>(arrow->anchoredPosition.y));
                    Log(buf);
                })
            .SetOwner(gameObject().lifeToken());
    }

    Log("PlayerSelectNum : " + std::to_string(playerSelectNum));
    SetButtonType();
    if (sm_) sm_->StopBGMFadeOut(0.8f);

    AdsManager* ads = AdsManager::Instance;
    // The reward offer is settled here and read at the end of ShowGameResult. It needs both the
    // gift draw and an ad that is ready.
    flagReward = AppManager::Instance->IsHitGiftRewardAtResult() && ads && ads->IsRewardAdsReady();
    if (dm.tutorialMode == 1) {
        // In the first tutorial step the free flag alone decides, replacing the answer above.
        flagReward = !dm.CheckAdsRewardFreeFlag();
        Show(panelTutorialButtonSetting, true);
        Show(panelTutorialHelpStart, false);
        Show(dialogTutorial, true);
        Show(dialogLevelSelect, false);
    } else {
        Show(dialogTutorial, false);
        if (ads) ads->ShowBanner();
    }
    // Counted on entering the scene, so a visit that ends before a level is chosen counts too.
    dm.CountUpPlayCount();

    // Length of the track along x, the divisor for the mini-map. Without both markers it falls
    // back to 100, which keeps that division usable.
    courseDistance = startPoints[0] && transformMaxX
                         ? std::abs(startPoints[0]->position().x - transformMaxX->position().x)
                         : 100.0f;
    Log("CourseDistance : " + FormatFloat(courseDistance, 2));
    // The stamina bar is filled by what has been spent, 1 minus the share left, so 0 stands for
    // full stamina.
    if (sliderHP) sliderHP->fillAmount = 0;
    if (myAdMng) myAdMng->gameObject().SetActive(dm.tutorialMode >= 4 && !dm.IsFinalLevelOpened());
    if (ads) ads->LoadReward();
}

// Shows the layout whose index equals the stored type and hides the others; a type outside the
// array hides them all. Without a DataManager the type is 1.
void GameController::SetButtonType() {
    int t = DataManager::Instance ? DataManager::Instance->buttonType : 1;
    for (std::size_t i = 0; i < buttonType.size(); ++i)
        if (buttonType[i]) buttonType[i]->SetActive(static_cast<int>(i) == t);
}

// ---------------------------------------------------------------- handlers

void GameController::OnClickLevelSelect(int n) {
    if (flagLevelSelected) return;  // one set of runners per race scene
    PlaySE(static_cast<int>(SEID::ButtonOn));
    levelNum = n;
    Show(dialogLevelSelect, false);
    Show(objTutorialArrow_Select, false);
    // The race draws from a source of its own, seeded from the game's: what else the game draws
    // while it runs cannot change it, and the seed alone repeats it.
    raceSeed = world().random()();
    raceRandom.Seed(raceSeed);
    Log("race seed: " + std::to_string(raceSeed));
    // The order matters: MakeCharacters reads levelNum and takes the first draw from the freshly
    // seeded raceRandom, and BeginRecording and MakeGhost need the playerNum and charaList it
    // fills.
    MakeCharacters();
    StartRoutine(RaceStart());
    for (CharaController* c : charaList) c->SetGameLevel(n);
    BeginRecording();
    MakeGhost();
    // Opens the gate for Update's race display and for FixedUpdate, which return early until the
    // runners exist. It also makes a second level click do nothing.
    flagLevelSelected = true;
    if (AdsManager::Instance) AdsManager::Instance->HideBanner();
    if (myAdMng) {
        myAdMng->HideVideoArea();
        myAdMng->gameObject().SetActive(false);
    }
}

void GameController::OnClickIamReady() {
    Show(dialogTutorial, false);
    // The tutorial skips the level dialog and races level 0.
    OnClickLevelSelect(0);
    if (DataManager::Instance->tutorialMode == 1) DataManager::Instance->NextTutorial();
}

void GameController::OnClickButtonType(int n) {
    // Stored first, because SetButtonType reads the choice back from DataManager.
    DataManager::Instance->SetButtonType(n);
    PlaySE(static_cast<int>(SEID::ButtonOn));
    SetButtonType();
    Show(panelTutorialButtonSetting, false);
    Show(panelTutorialHelpStart, true);
}

void GameController::OnClickTutorialBack() {
    PlaySE(static_cast<int>(SEID::ButtonBack));
    Show(panelTutorialButtonSetting, true);
    Show(panelTutorialHelpStart, false);
}

void GameController::OnClickButtonL() {
    if (playerInputScript) playerInputScript->OnClickButtonL();
}

void GameController::OnClickButtonR() {
    if (playerInputScript) playerInputScript->OnClickButtonR();
}

void GameController::OnClickPause() {
    // OnClickRestart and LeaveTo are the two ways out of the pause, and both set the scale back to
    // 1.
    world().SetTimeScale(0);
    Show(objPausePanel, true);
    if (AdsManager::Instance) AdsManager::Instance->ShowBanner();
}

// Resumes the paused race and does not begin a new one: runners, seed and recording stay as they
// are. Update also calls it when P is pressed with the pause panel up.
void GameController::OnClickRestart() {
    world().SetTimeScale(1);
    Show(objPausePanel, false);
    if (AdsManager::Instance) AdsManager::Instance->HideBanner();
}

void GameController::OnClickGameStart() {
    StartRoutine(RaceStart());
}

// ---------------------------------------------------------------- runners

std::array<int, 3> GameController::MakeRandomArray(int excluded, int min, int max) {
    // -1 marks an empty slot; it cannot clash with a draw, because the ranges passed in start at 0
    // or above.
    std::array<int, 3> out{-1, -1, -1};
    for (int& slot : out) {
        for (int draws = 0; draws < 1001; ++draws) {
            int v = world().random().Range(min, max);
            if (v == excluded) continue;
            if (std::find(out.begin(), out.end(), v) != out.end()) continue;
            slot = v;
            break;
        }
    }
    return out;
}

// Up to level 4 the window is four numbers wide, so a selected character inside it leaves exactly
// three opponents and just their order is random. A selected character outside it leaves four to
// choose from. Above level 4 the window widens to 0 to 6.
std::array<int, 3> GameController::GetRandomNPCNum(int selected, int level) {
    if (level <= 1) return MakeRandomArray(selected, 0, 4);
    if (level <= 3) return MakeRandomArray(selected, 1, 5);
    if (level == 4) return MakeRandomArray(selected, 2, 6);
    return MakeRandomArray(selected, 0, 7);
}

void GameController::MakeCharacters() {
    World& w = world();
    // The lane comes from the race's own source, so the seed repeats it.
    playerNum = raceRandom.Range(0, 4);
    // The opponents' characters are drawn from the game's source instead, which leaves the race's
    // sequence of draws untouched.
    std::array<int, 3> npc = GetRandomNPCNum(playerSelectNum, levelNum);
    std::size_t next = 0;
    for (int j = 0; j < 4; ++j) {
        World::BuildScope scope(w);
        Transform* start = startPoints[static_cast<std::size_t>(j)];
        if (j == playerNum) {
            // Numbers from 8 up reuse the first templates with another texture: 9 builds template
            // 1 and then sends it SetOtherTexture.
            int c = playerSelectNum > 7 ? playerSelectNum - 8 : playerSelectNum;
            GameObject* go = characterTemplates[static_cast<std::size_t>(c)](w);
            if (playerSelectNum > 7) go->BroadcastMessage("SetOtherTexture");
            // Without a start marker the lanes are laid out one unit apart along z.
            go->transform().SetPosition(start ? start->position()
                                              : Vec3{0, 0, static_cast<float>(j)});
            go->transform().Rotate({0, 90, 0});
            if (applyAppearance) applyAppearance(go);
            auto* cc = go->GetComponent<CharaController>();
            // The runners share one source through a pointer to this controller's member. It has
            // to outlive them, and the order in which they draw is part of what the seed repeats.
            cc->raceRandom = &raceRandom;
            cc->SetPlayerParameter();
            cc->isPlayer = true;
            charaList.push_back(cc);
            playerInputScript = go->AddComponent<PlayerInputScript>();
            playerInputScript->isNetworkMode = false;
            // Each tap goes into the recording with the world's time at that moment; side and key
            // are passed on unchanged.
            playerInputScript->onTap = [this](int side, bool key) {
                recorder.Tap(world().time(), side, key);
            };
            go->SetTag("Player");
            if (arrowTemplate) {
                playerArrow = arrowTemplate(w);
                playerArrow->transform().SetPosition(go->transform().position());
            }
            if (cameraController) {
                // The callback captures the camera pointer and not the controller. Once the player
                // reaches the goal the camera stops looking at its target.
                CameraController* cam = cameraController;
                cc->onPlayerGoal = [cam] { cam->isLookTarget = false; };
            }
        } else {
            // Three of the four lanes are not the player's, so next runs through exactly the three
            // entries of npc.
            int c = npc[next++];
            if (c < 0) c = 0;
            GameObject* go = characterTemplates[static_cast<std::size_t>(c)](w);
            go->transform().SetPosition(start ? start->position()
                                              : Vec3{0, 0, static_cast<float>(j)});
            go->transform().Rotate({0, 90, 0});
            auto* cc = go->GetComponent<CharaController>();
            cc->raceRandom = &raceRandom;
            charaList.push_back(cc);
            // The script's Start clears isPlayer on this runner, which the result loop relies on
            // to find the human.
            go->AddComponent<EnemyAIScript>();
        }
    }
}

// Writes down the race's starting conditions: seed, level, the player's character with its four
// statistics, and the lane. Taps and frames are added later by the onTap handler and Update.
void GameController::BeginRecording() {
    const DataManager& dm = *DataManager::Instance;
    std::array<int, 4> p{};
    for (int t = 0; t < 4; ++t)
        p[static_cast<std::size_t>(t)] =
            dm.GetCharaParameter(playerSelectNum, static_cast<ParameterType>(t));
    recorder.Begin(world().time(), raceSeed, levelNum, playerSelectNum, p, playerNum);
}

void GameController::MakeGhost() {
    // Loaded even when the ghost is switched off, because ShowRaceStats compares the finished race
    // with it. Loading now also keeps the previous best in memory, since KeepReplay may store this
    // race as the new best at the end.
    bestRun = replay_files::Load(world().files(), replay_files::BestOfLevel(levelNum));
    if (!ghost_setting::IsOn(world().plainPrefs())) return;
    CharaController* me = PlayerRunner();
    if (!bestRun || !me) return;
    const Vec3 start = me->transform().position();
    ghost = GhostRunner::Create(world(), *bestRun, me, start);
    if (ghost) Log("ghost of the level's best run: " + FormatFloat(bestRun->time, 2) + " s");
}

void GameController::ShowRaceStats() {
    // The race's figures come from racing its replay again, as the headless player's do.
    if (recorder.complete()) raceStats = StatsOfReplay(recorder.replay());
    if (bestRun) bestRunStats = StatsOfReplay(*bestRun);
    // An incomplete recording leaves raceStats empty, which hides the button and skips filling the
    // panel.
    Show(buttonStats, raceStats.has_value());
    if (statsView && raceStats)
        statsView->Fill(*raceStats, bestRunStats ? &*bestRunStats : nullptr);
}

void GameController::KeepReplay(bool newBestTime) {
    if (!recorder.complete()) {
        Log("race replay not kept: the race did not fit in a replay");
        return;
    }
    // A failed write is logged and nothing more, so the result sequence carries on without the
    // file.
    if (!replay_files::KeepRace(world().files(), recorder.replay(), newBestTime))
        world().log().Warn("race replay: a file in the replay folder could not be written");
}

bool GameController::CheckRaceIsEnd() const {
    // Without this check an empty list would pass the loop below and count as a finished race.
    if (charaList.empty()) return false;
    // A resultNum of 0 means the runner has no finishing place yet.
    for (CharaController* c : charaList)
        if (c->resultNum == 0) return false;
    return true;
}

// ---------------------------------------------------------------- start sequence

Routine GameController::RaceStart() {
    // The sequence's timing is StartSequence's; this adds what the player sees and hears.
    startSequence.Begin(world().time());
    Show(uiPanels[0], true);
    Show(imageReady, true);
    while (!startSequence.over()) {
        co_await NextFrame();
        // Frame is asked once per frame and its answer picks one branch, so pictures, sounds and
        // runners change on the frame the sequence names.
        const StartSequence::Step step = startSequence.Frame(world().time());
        if (step == StartSequence::Step::Countdown) {
            Show(textGreat, false);
            Show(textBad, false);
            Show(dialogStartText, true);
            PlaySE(static_cast<int>(SEID::RaceReady));
        } else if (step == StartSequence::Step::Signal) {
            PlaySE(static_cast<int>(SEID::RaceStart));
        } else if (step == StartSequence::Step::Start) {
            Show(playerArrow, false);
            if (sm_) sm_->PlayBGM(MusicTrack(levelNum));
            startTime = Now();
            // The runners are released together in one frame. flagRaceStarted then lets the camera
            // swing begin and is one of the conditions for pausing with P.
            for (CharaController* c : charaList) c->RaceStart();
            flagRaceStarted = true;
            Show(imageReady, false);
            Show(imageGo, true);
        } else if (step == StartSequence::Step::GoOver) {
            Show(dialogStartText, false);
            Show(imageGo, false);
            Show(objButtonPause, true);
        }
        timeLeftForStart = startSequence.timeLeftForStart();
        // The line is full with 2 seconds left and half full with 1; the lower bound stops a
        // negative remainder from reaching the image.
        if (startSequence.counting() && imageReadyLine)
            imageReadyLine->fillAmount = std::max(0.0f, timeLeftForStart * 0.5f);
    }
}

// ---------------------------------------------------------------- every frame

void GameController::RotateCamera() {
    if (!flagRaceStarted || !cameraController) return;
    // The azimuth grows by 3 per second and the min stops it exactly at the limit, so a long frame
    // cannot overshoot. From 0 to a limit of 30 takes 10 seconds.
    if (cameraController->azimuth <= cameraMaxAngle)
        cameraController->azimuth =
            std::min(cameraController->azimuth + 3.0f * world().time().deltaTime, cameraMaxAngle);
}

// Polled each frame until the input script has a verdict, then shown once. A rocket start is
// tested first and wins if both flags are set.
void GameController::DisplayStartGreatBad() {
    if (isDisplayedStartGreatBad || !playerInputScript) return;
    GameObject* verdict = nullptr;
    if (playerInputScript->isRocketStarted) {
        verdict = textGreat;
    } else if (playerInputScript->isFlying) {
        verdict = textBad;
    } else {
        return;
    }
    Show(verdict, true);
    isDisplayedStartGreatBad = true;
    // The verdict is news for a moment, not a label for the whole race.
    if (verdict)
        world()
            .tweens()
            .DelayedCall(kStartVerdictSeconds, [verdict] { verdict->SetActive(false); })
            .SetOwner(gameObject().lifeToken());
}

void GameController::DisplayComboBonus() {
    CharaController* p = PlayerRunner();
    if (!p || !textComboBonus) return;
    float r = p->fComboBonusAlphaRate;
    GameObject* parent = textComboBonus->gameObject().parent();
    // Up to 10 % the parent object is hidden, which takes everything under it away along with the
    // text.
    if (r <= 0.1f) {
        Show(parent, false);
        return;
    }
    Show(parent, true);
    textComboBonus->text = FormatFloat(r * 100.0f, 0) + "%";
    // 50 % is white, 80 % yellow and 100 % red.
    textComboBonus->color = r < 0.75f ? Color::White() : r < 1.0f ? kYellow : kRed;
}

void GameController::CalculateMiniMapSlider() {
    if (!startPoints[0] || courseDistance <= 0) return;
    for (std::size_t i = 0; i < charaList.size() && i < 4; ++i) {
        // d is the share of the course still ahead. On a course of 100, a runner 25 from the start
        // has d = 0.75 and a fill of 0.25; past the end d drops to 0 or below and the fill stays
        // at 1.
        float d = (courseDistance - std::abs(startPoints[0]->position().x -
                                             charaList[i]->transform().position().x)) /
                  courseDistance;
        if (sliderMiniMap[i]) sliderMiniMap[i]->fillAmount = d <= 0 ? 1.0f : 1.0f - d;
        if (imageHandelMiniMap[i])
            imageHandelMiniMap[i]->color =
                static_cast<int>(i) == playerNum ? kYellow : Color::White();
    }
}

void GameController::Update() {
    // P (or a pad's Start) pauses and resumes the running race.
    if (world().input().GetKeyDown(engine::Key::P) && flagRaceStarted && !gameResultflag) {
        // With the panel up, P resumes. Otherwise the pause button has to be visible, and
        // RaceStart shows it at the GoOver step, so P does nothing during the countdown.
        if (objPausePanel && objPausePanel->activeSelf())
            OnClickRestart();
        else if (objButtonPause && objButtonPause->activeInHierarchy())
            OnClickPause();
    }
    if (!flagLevelSelected) return;
    // Recording began with the level click, so the frames of the countdown are included.
    recorder.Frame(world().time());
    RotateCamera();
    CharaController* p = PlayerRunner();
    if (p && p->isStarted) {
        DisplayStartGreatBad();
        if (TextRaceTime) TextRaceTime->text = FormatFloat(p->raceTime, 2);
    }
    DisplayComboBonus();
    if (p) {
        // The span runs from minSpeed up to the speed cap, and the bar is inverted like the
        // stamina bar. With minSpeed 5, a span of 30 and a speed of 20, the fill is 1 - 15 / 30 =
        // 0.5.
        float span = (p->maxSpeed + p->maxSpeedPlus) * 6.0f;
        if (sliderSpeed && span > 0)
            sliderSpeed->fillAmount = 1.0f - (p->mySpeed - static_cast<float>(p->minSpeed)) / span;
        float x = p->maxHp > 0 ? p->myHp / p->maxHp : 0;
        if (sliderHP && x >= 0 && x < 1) sliderHP->fillAmount = 1 - x;
        if (textCurrentSpeed) textCurrentSpeed->text = FormatFloat(p->mySpeed * 3.57f, 1);
        if (textCurrentHP) textCurrentHP->text = x <= 0 ? "0 %" : FormatFloat(x * 100.0f, 0) + " %";
    }
    CalculateMiniMapSlider();
    if (CheckRaceIsEnd() && !gameResultflag) {
        // Finish has to precede ShowRaceStats, which asks whether the recording is complete. The
        // flag set below keeps this block from running again on later frames, when the race still
        // counts as ended.
        if (p) recorder.Finish(p->raceTime, p->resultNum);
        ShowRaceStats();
        gameResultflag = true;
        StartRoutine(ShowGameResult());
    }
}

void GameController::FixedUpdate() {
    if (!flagLevelSelected || !dummyTarget) return;
    CharaController* p = PlayerRunner();
    if (!p) return;
    Vec3 pos = dummyTarget->transform().position();
    // Just x follows the runner; the target keeps its own height and depth, so the camera does not
    // pick up the runner's movement on the other axes.
    pos.x = p->transform().position().x;
    dummyTarget->transform().SetPosition(pos);
}

// ---------------------------------------------------------------- result

int GameController::CalculatePoint(int rank, float time, bool bestTime) const {
    // The time is counted in hundredths and the base falls to 0 at 22 seconds. A win in 12 seconds
    // gives k = 1200, base 500 and rank factor 1.3, so 650 points before the level's factor; a
    // best time multiplies that by 2.2, giving 1430.
    int k = static_cast<int>(time * 100.0f);
    int base = (2200 - k) / 2;
    float b = bestTime ? 2.2f : 1.0f;
    float rankFactor = static_cast<float>(4 - rank) * 0.1f + 1.0f;
    float v = b * (PointFactor(levelNum) * (static_cast<float>(base) * rankFactor));
    return static_cast<int>(v);
}

int GameController::CalculateCoin(int rank, bool isFirstClear) const {
    static constexpr int kTable[4] = {400, 300, 150, 50};
    // Ranks start at 1 and the table at 0; the clamp keeps the index inside the table whatever the
    // rank. A first clear pays 400 * 4 = 1600 before the level's factor, a plain third place 150.
    int idx = std::clamp(rank - 1, 0, 3);
    float f = isFirstClear ? 4.0f : 1.0f;
    return static_cast<int>(f * (CoinFactor(levelNum) * static_cast<float>(kTable[idx])));
}

Routine GameController::ShowGameResult() {
    DataManager& dm = *DataManager::Instance;
    AdsManager* ads = AdsManager::Instance;
    if (sm_) sm_->StopBGMFadeOut(0.2f);
    if (dm.tutorialMode < 4) {
        isHitInsteAds = false;
    } else {
        // Decided now and kept for LeaveTo, so the ad can load while the results are on screen.
        isHitInsteAds = ads && ads->IsHitInterstitialDisplay();
        if (isHitInsteAds) ads->LoadInste();
    }
    if (ads) {
        ads->LoadReward();
        ads->LoadOpenAd();
    }
    co_await WaitSeconds(3.0f);

    bool isBest = false;
    int points = 0, coins = 0, rank = 0;
    bool isFirstClear = false;
    float t = 0;
    for (CharaController* c : charaList) {
        Log("Rank:" + std::to_string(c->resultNum) + " time:" + FormatFloat(c->raceTime, 2) +
            " isPlayer:" + (c->isPlayer ? "True" : "False"));
        if (!c->isPlayer) continue;
        t = c->raceTime;
        rank = c->resultNum;
        // The comparison is made before the new time is stored. Its answer then decides the
        // replay, the point bonus and the record display.
        isBest = dm.CheckBestTime(t);
        if (isBest) dm.SetBestTime(t);
        KeepReplay(isBest);
        points = CalculatePoint(rank, t, isBest);
        if (textXPEarned) textXPEarned->text = FormatGrouped(points);
        // Read before SetTimeAttackDataClear below records this win, because that call changes the
        // level's clear state.
        isFirstClear = dm.GetTimeAttackDataClearNum(levelNum) == 1 && rank == 1;
        coins = CalculateCoin(rank, isFirstClear);
        if (textCoinEarned) textCoinEarned->text = FormatGrouped(coins);
        if (textCoinPlusEarned) textCoinPlusEarned->text.clear();
        AppManager::Instance->ReportScoreTimeToGameService();
        fTimeForShare = t;
        if (resultShare) resultShare->fTimeForShare = t;
        // Exactly one of the two pictures shows: next after a first clear below level 5, otherwise
        // retry.
        Show(imageNextArrow, isFirstClear && levelNum < 5);
        Show(imageRetry, !(isFirstClear && levelNum < 5));
        Log(std::string("<color=cyan>isFirstClear:") + (isFirstClear ? "True" : "False") +
            "   levelNum:" + std::to_string(levelNum) + "</color>");
        if (isFirstClear && levelNum > 2) AppManager::Instance->ShowStoreReview();
        Show(objNewRecordBonus, isBest);
        Show(objFirstClearBonus, isFirstClear);
    }
    for (CharaController* c : charaList) {
        // Rows follow the finishing place and not the lane: the runner in second place fills row
        // 1.
        int row = c->resultNum - 1;
        if (row >= 0 && row < 4 && panelRankforResult[static_cast<std::size_t>(row)])
            panelRankforResult[static_cast<std::size_t>(row)]->SetRankValues(
                c->raceTime, c->isPlayer && isBest, c->isPlayer);
    }
    if (rank == 1) {
        // The win is recorded first, so the check for opening the final level takes it into
        // account.
        dm.SetTimeAttackDataClear(levelNum);
        dm.CheckAllLevelClearedAndSetOpenFinalLevel();
        PlaySE(static_cast<int>(SEID::Win));
    }
    PlaySE(static_cast<int>(SEID::GuestSound));
    // Points and coins are added before the podium appears, so leaving from there loses neither,
    // and the training points read below already include this race.
    dm.AddTrainingPoints(playerSelectNum, points);
    dm.AddCoin(coins);
    lastResult = {true, rank, t, points, coins, isBest, isFirstClear};
    if (onResult) onResult(lastResult);

    int tp = dm.GetTrainingPoints(playerSelectNum);
    int x = dm.GetXpFor1Pt(playerSelectNum);
    // Whole upgrades the points can buy: 250 points at 100 each give 2. A price of 0 counts as
    // none and avoids dividing by zero.
    int affordable = x == 0 ? 0 : tp / x;
    // The power-up arrow is for tutorial step 2 after a lost race with at least one upgrade
    // affordable; otherwise that step gets the next arrow.
    if (rank == 1 || affordable <= 0 || dm.tutorialMode != 2) {
        isTutorialPowerUpArrowOn = false;
        isTutorialNextArrowOn = dm.tutorialMode == 2;
    } else {
        isTutorialPowerUpArrowOn = true;
    }

    // The fade may finish after the controller is gone, so the callback tests the token before
    // touching any member.
    std::weak_ptr<const void> life = gameObject().lifeToken();
    AppManager::Instance->FadeInAction([this, life] {
        if (!life.expired()) PodiumChange();
    });

    // This wait runs alongside the fade; nothing else ties the panels' entry to PodiumChange.
    co_await WaitSeconds(1.0f);
    // The ranks appear one after another, half a second apart, which takes 2 seconds for the four
    // rows.
    for (std::size_t i = 0; i < 4; ++i) {
        if (panelRankforResult[i]) panelRankforResult[i]->DoAnimationFadeIN();
        co_await WaitSeconds(0.5f);
    }
    if (animPanelReward.Play) animPanelReward.Play();
    if (flagReward) {
        co_await WaitSeconds(0.5f);
        // The amount is fixed here, so OnClickRewardButton pays the same number the player was
        // shown.
        numOfCoinsForMovieReward = AppManager::Instance->NumOfGiftRewardCoins();
        if (textCoinMovieReward)
            textCoinMovieReward->text = FormatGrouped(numOfCoinsForMovieReward);
        if (animGameEndButtons[3].Play) animGameEndButtons[3].Play();
        co_await WaitSeconds(0.6f);
    } else {
        co_await WaitSeconds(0.6f);
    }
    if (animGameEndButtons[0].Play) animGameEndButtons[0].Play();
    if (animGameEndButtons[1].Play) animGameEndButtons[1].Play();
    // This button is held back while the power-up arrow is shown.
    if (!isTutorialPowerUpArrowOn && animGameEndButtons[2].Play) animGameEndButtons[2].Play();
    Show(objTutorialArrow_PowerUp, isTutorialPowerUpArrowOn);
    Show(objTutorialArrow_Next, isTutorialNextArrowOn);
}

void GameController::PodiumChange() {
    Show(cameras[0], false);
    Show(cameras[1], true);
    Show(uiPanels[0], false);
    Show(uiPanels[1], true);
    // The ghost has no place on the podium.
    if (ghost) Show(&ghost->gameObject(), false);
    for (CharaController* c : charaList) {
        // First place goes to podium point 0; the clamp keeps the index within the four points.
        int row = std::clamp(c->resultNum - 1, 0, 3);
        // The runner turns 90° from its template's heading to face the result camera, which
        // the podium point's own heading gives.
        if (Transform* p = podiumPoints[static_cast<std::size_t>(row)]) {
            c->transform().SetPosition(p->position());
            c->transform().SetRotation(p->rotation());
        }
        c->Stop();
        c->CharaResultAnim();
    }
    // The flashes run as a routine of their own, so the confetti and the banner do not wait for
    // them.
    StartRoutine(CameraFlush());
    PlayParticleConffeti();
    if (AdsManager::Instance) AdsManager::Instance->ShowBanner();
}

// Three bursts of three flashes, with shrinking pauses inside a burst. One burst takes 3 * 0.1 +
// 0.5 + 0.3 + 0.1 = 1.2 seconds plus a 1 second rest, so the whole show lasts about 6.6 seconds.
Routine GameController::CameraFlush() {
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (float pause : {0.5f, 0.3f, 0.1f}) {
            if (lightCameraFlush) lightCameraFlush->intensity = 8;
            co_await WaitSeconds(0.1f);
            if (lightCameraFlush) lightCameraFlush->intensity = 0;
            PlaySE(static_cast<int>(SEID::Shutter));
            co_await WaitSeconds(pause);
        }
        co_await WaitSeconds(1.0f);
    }
}

void GameController::PlayParticleConffeti() {
    for (auto& p : particleConfetti)
        if (p.Play) p.Play();
}

void GameController::OnClickRewardButton() {
    if (isLockedRewardBtn) return;
    // Locked until the ad's callback or the delayed message below releases it, so repeated clicks
    // cannot open a second ad.
    isLockedRewardBtn = true;
    PlaySE(static_cast<int>(SEID::ButtonOn));
    AdsManager* ads = AdsManager::Instance;
    std::weak_ptr<const void> life = gameObject().lifeToken();
    if (ads && ads->IsRewardAdsReady()) {
        ads->ShowReward([this, life](bool earned) {
            // The ad can end after the scene has been left, so the token is tested before any
            // member is used.
            if (life.expired()) return;
            if (earned) {
                if (textCoinPlusEarned)
                    textCoinPlusEarned->text = "+" + FormatGrouped(numOfCoinsForMovieReward);
                DataManager::Instance->AddCoin(numOfCoinsForMovieReward);
                // Hidden once the coins are paid, so the reward cannot be claimed twice. An ad
                // that was not earned leaves the button up, and the lock released below allows
                // another try.
                Show(buttonReward, false);
                PlaySE(static_cast<int>(SEID::LevelUp));
            }
            isLockedRewardBtn = false;
            // Having opened a reward ad, the player gets no interstitial on leaving, whether or
            // not the reward was earned.
            isHitInsteAds = false;
        });
        return;
    }
    // With no ad ready the lock holds for half a second, then the message appears and the button
    // works again.
    world()
        .tweens()
        .DelayedCall(0.5f,
                     [this] {
                         if (AdsManager::Instance) AdsManager::Instance->ShowNotReadyVideoMessage();
                         isLockedRewardBtn = false;
                     })
        .SetOwner(life);
}

void GameController::LeaveTo(const char* scene, bool backSound) {
    if (isChangeScene) return;
    // Not cleared again here, so the first click on an exit wins and later ones are ignored.
    isChangeScene = true;
    PlaySE(static_cast<int>(backSound ? SEID::ButtonBack : SEID::ButtonOn));
    if (!backSound && AdsManager::Instance) AdsManager::Instance->LoadBanner();
    // The pause panel may have stopped time, and the next scene must not begin with the scale at
    // 0.
    world().SetTimeScale(1);
    if (isHitInsteAds)
        AppManager::Instance->LoadSceneWithInterstitialAd(scene);
    else
        AppManager::Instance->LoadScene(scene, false);
}

void GameController::OnClickRetry() {
    LeaveTo("GameScene", false);
}
void GameController::OnClickTitleScene() {
    LeaveTo("TitleScene", true);
}
