#pragma once
// The single-player race scene "GameScene": level select (or the first-race tutorial set-up),
// four runners on four lanes, the countdown and start signal, the heads-up display, and the
// result sequence with records, points, coins, the podium and the buttons to go on.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Random.h"
#include "game/race/RaceRecorder.h"
#include "game/race/RaceStats.h"
#include "game/race/StartSequence.h"

namespace engine {
class Button;
class CanvasGroup;
class Image;
class Text;
class Transform;
}  // namespace engine

class CharaController;
class PlayerInputScript;
class PanelRank;
class SoundManager;
class CameraController;
class ResultShare;
class GhostRunner;
class StatsView;
class MyAdVideoManager;

// A runner template: builds a runner object of one of the eight models.
using CharacterTemplate = std::function<engine::GameObject*(engine::World&)>;

// A light whose intensity the podium flashes set (the scene draws it as a white flash).
class FlashLight : public engine::Behaviour {
  public:
    float intensity = 0;
};

// A particle system the result plays (the scene provides what it looks like).
struct ParticleSystemRef {
    std::function<void()> Play;
};

// A "tween" object of the scene: playing it brings its object into view.
struct SceneTween {
    engine::GameObject* target = nullptr;
    std::function<void()> Play;
};

class GameController : public engine::Behaviour {
  public:
    // ---- scene values
    std::array<engine::Transform*, 4> startPoints{};
    engine::Transform* transformMaxX = nullptr;
    CameraController* cameraController = nullptr;
    std::array<engine::GameObject*, 2> uiPanels{};
    engine::GameObject* dialogLevelSelect = nullptr;
    engine::GameObject* dialogStartText = nullptr;
    std::vector<engine::Button*> buttonLevelSelect;
    engine::GameObject* objPanelFinalLevel = nullptr;
    engine::GameObject* objCrownIcon = nullptr;
    std::vector<engine::GameObject*> buttonType;
    engine::GameObject* imageReady = nullptr;
    engine::Image* imageReadyLine = nullptr;
    engine::GameObject* imageGo = nullptr;
    engine::Image* sliderHP = nullptr;  // bars: their fill amount is the slider value
    engine::Image* sliderSpeed = nullptr;
    engine::Text* textCurrentSpeed = nullptr;
    engine::Text* textCurrentHP = nullptr;
    engine::Text* TextRaceTime = nullptr;
    engine::Text* textComboBonus = nullptr;
    engine::GameObject* textGreat = nullptr;
    engine::GameObject* textBad = nullptr;
    std::array<engine::Image*, 4> sliderMiniMap{};
    std::array<engine::Image*, 4> imageHandelMiniMap{};
    std::array<CharacterTemplate, 8> characterTemplates;
    CharacterTemplate arrowTemplate;
    engine::GameObject* dummyTarget = nullptr;
    engine::GameObject* objButtonPause = nullptr;
    engine::GameObject* objPausePanel = nullptr;
    engine::GameObject* dialogTutorial = nullptr;
    engine::GameObject* panelTutorialButtonSetting = nullptr;
    engine::GameObject* panelTutorialHelpStart = nullptr;
    engine::GameObject* objTutorialArrow_Select = nullptr;
    engine::GameObject* objTutorialArrow_PowerUp = nullptr;
    engine::GameObject* objTutorialArrow_Next = nullptr;
    engine::GameObject* rawImageShare = nullptr;
    engine::GameObject* rectShareImageExpand = nullptr;
    ResultShare* resultShare = nullptr;   // the result picture's share
    MyAdVideoManager* myAdMng = nullptr;  // the house video advert on the level select
    // Result.
    std::array<engine::Transform*, 4> podiumPoints{};
    std::array<engine::GameObject*, 2> cameras{};
    std::array<PanelRank*, 4> panelRankforResult{};
    SceneTween animPanelReward;
    std::array<SceneTween, 4> animGameEndButtons{};
    engine::Text* textXPEarned = nullptr;
    engine::Text* textCoinEarned = nullptr;
    engine::Text* textCoinPlusEarned = nullptr;
    engine::Text* textCoinMovieReward = nullptr;
    engine::GameObject* buttonReward = nullptr;
    engine::GameObject* objNewRecordBonus = nullptr;
    engine::GameObject* objFirstClearBonus = nullptr;
    engine::GameObject* imageNextArrow = nullptr;
    engine::GameObject* imageRetry = nullptr;
    FlashLight* lightCameraFlush = nullptr;
    std::vector<ParticleSystemRef> particleConfetti;
    // Applies the saved appearance of the selected character to a runner object.
    std::function<void(engine::GameObject*)> applyAppearance;

    // ---- run-time state
    int playerSelectNum = 0;
    int levelNum = 0;
    std::vector<CharaController*> charaList;
    int playerNum = 0;
    PlayerInputScript* playerInputScript = nullptr;
    engine::GameObject* playerArrow = nullptr;
    float startTime = 0;
    float timeLeftForStart = 0;
    StartSequence startSequence;
    // The race's own random source (lane, statistics, the computer's taps) and its seed.
    std::uint64_t raceSeed = 0;
    engine::Random raceRandom;
    // The race as a replay, kept in the data folder once the result is known.
    RaceRecorder recorder;
    // The best run of the level, racing along in the player's lane (none: no best run kept yet,
    // or switched off).
    GhostRunner* ghost = nullptr;
    // The level's best run as it was kept before this race (the ghost's, and the Stats view's
    // comparison).
    std::optional<RaceReplay> bestRun;
    // The human's race and the best run as the Stats view shows them, once the race is over.
    std::optional<RaceStats> raceStats;
    std::optional<RaceStats> bestRunStats;
    StatsView* statsView = nullptr;  // scene value
    engine::GameObject* buttonStats = nullptr;
    float courseDistance = 0;
    float cameraMaxAngle = 164;
    bool flagLevelSelected = false;
    bool flagRaceStarted = false;
    bool gameResultflag = false;
    bool isDisplayedStartGreatBad = false;
    bool flagReward = false;
    int numOfCoinsForMovieReward = 0;
    bool isLockedRewardBtn = false;
    bool isHitInsteAds = false;
    bool isChangeScene = false;
    bool isTutorialPowerUpArrowOn = false;
    bool isTutorialNextArrowOn = false;
    float fTimeForShare = 0;
    // What the last result gave, for the headless player and tests.
    struct ResultSummary {
        bool shown = false;
        int rank = 0;
        float time = 0;
        int points = 0;
        int coins = 0;
        bool isBest = false;
        bool isFirstClear = false;
    } lastResult;
    // Called when the result has been worked out (step 4 of the sequence), for observers.
    std::function<void(const ResultSummary&)> onResult;

    // ---- level table
    static float PointFactor(int level) { return static_cast<float>(level) * 0.08f + 1.0f; }
    static float CoinFactor(int level) { return static_cast<float>(level) * 0.5f + 1.0f; }
    static int MusicTrack(int level) { return level <= 1 ? 5 : level <= 4 ? 4 : 3; }

    // ---- handlers bound to buttons
    void OnClickLevelSelect(int n);
    void OnClickIamReady();
    void OnClickButtonType(int n);
    void OnClickTutorialBack();
    void OnClickButtonL();
    void OnClickButtonR();
    void OnClickPause();
    void OnClickRestart();
    void OnClickRetry();
    void OnClickTitleScene();
    void OnClickRewardButton();
    void OnClickGameStart();

    // ---- rules
    void MakeCharacters();
    std::array<int, 3> GetRandomNPCNum(int playerSelectNum, int levelNum);
    std::array<int, 3> MakeRandomArray(int excluded, int min, int max);
    bool CheckRaceIsEnd() const;
    void SetButtonType();
    int CalculatePoint(int rank, float time, bool bestTime) const;
    int CalculateCoin(int rank, bool isFirstClear) const;
    CharaController* PlayerRunner() const;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

  private:
    engine::Routine RaceStart();
    engine::Routine ShowGameResult();
    engine::Routine CameraFlush();
    void RotateCamera();
    void DisplayStartGreatBad();
    void DisplayComboBonus();
    void CalculateMiniMapSlider();
    void PlayParticleConffeti();
    void PodiumChange();
    void BeginRecording();
    void MakeGhost();
    void ShowRaceStats();
    void KeepReplay(bool newBestTime);
    void LeaveTo(const char* scene, bool backSound);
    void PlaySE(int id);
    SoundManager* sm_ = nullptr;
};
