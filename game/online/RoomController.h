#pragma once
// The online race scene "RoomScene": the local player's networked runner, the wait for
// opponents with the master's countdown restarted by each join, the start at the same moment on
// every game, the lock-step shared frame counter, the master's end of race and place
// correction, the result with points and coins, and the way back to the lobby.
#include <array>
#include <functional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Network.h"
#include "engine/Routine.h"

namespace engine {
class Image;
class NetView;
class Text;
class Transform;
struct NetPlayer;
}  // namespace engine
class CameraController;
class FlashLight;
class PanelRank;
class PlayerController;
class SoundManager;

class RoomController : public engine::Behaviour {
  public:
    // The room view the controller's calls travel on.
    static constexpr int kRoomViewId = 1;

    // ---- scene values
    std::array<engine::Transform*, 4> startPoints{};
    engine::Transform* transformMaxX = nullptr;
    std::array<engine::Transform*, 4> podiumPoints{};
    std::array<engine::GameObject*, 2> cameras{};
    std::array<engine::GameObject*, 2> uiPanels{};
    CameraController* cameraController = nullptr;
    engine::GameObject* dummyTarget = nullptr;
    engine::GameObject* dialogStartText = nullptr;
    engine::GameObject* dialogWaitingPlayers = nullptr;
    engine::GameObject* panelWaitTime = nullptr;
    engine::Text* textWaitTime = nullptr;
    engine::GameObject* imageReady = nullptr;
    engine::Image* imageReadyLine = nullptr;
    engine::GameObject* imageGo = nullptr;
    engine::Image* sliderHP = nullptr;
    engine::Image* sliderSpeed = nullptr;
    engine::Text* textCurrentSpeed = nullptr;
    engine::Text* textCurrentHP = nullptr;
    engine::Text* TextRaceTime = nullptr;
    engine::Text* textComboBonus = nullptr;
    engine::GameObject* textGreat = nullptr;
    engine::GameObject* textBad = nullptr;
    std::array<engine::Image*, 4> sliderMiniMap{};
    std::array<engine::Image*, 4> imageHandelMiniMap{};
    std::array<engine::Text*, 4> textPlayerInfo{};
    std::array<PanelRank*, 4> panelRankforResult{};
    engine::Text* textXPEarned = nullptr;
    engine::Text* textCoinEarned = nullptr;
    engine::GameObject* objNewRecord = nullptr;
    std::vector<engine::GameObject*> buttonType;
    std::vector<engine::GameObject*> endOfResultButtons;
    FlashLight* lightCameraFlush = nullptr;
    std::vector<std::function<void()>> particleConfetti;
    std::function<engine::GameObject*(engine::World&)> arrowTemplate;

    // ---- state
    bool isMasterClient = false;
    int playerCount = 0;
    engine::GameObject* myPlayer = nullptr;
    std::vector<PlayerController*> playerControllerList;
    bool waitStartFlag = false;
    float waitStartTime = 0;
    float waitTimeMax = 6;
    float waitTime = 0;
    bool gameStartFlag = false;
    float randomStartWaitTime = 2;
    bool calculateFrameStartFlag = false;
    int gameFrameCount = 0;
    std::vector<int> errorPlayerNumList;
    float startTime = 0;
    float timeLeftForStart = 0;
    bool flagRaceStarted = false;
    bool raceEndFlag = false;
    float courseDistance = 0;
    bool isSceneExit = false;
    bool isDisplayedStartGreatBad = false;
    bool isHitInsteAds = false;
    float fTimeForShare = 0;
    float cameraMaxAngle = 163;

    // What the result gave this game, for the headless player and tests.
    struct ResultSummary {
        bool shown = false;
        int rank = 0;
        float time = 0;
        int points = 0;
        int coins = 0;
        int playerCount = 0;
        // Every runner in list order: view id, place and time.
        struct Runner {
            int viewId;
            int place;
            float time;
            bool isMine;
            bool isBot;
        };
        std::vector<Runner> runners;
    } lastResult;
    std::function<void(const ResultSummary&)> onResult;
    std::function<void()> onRaceStart;

    // ---- operations
    void SetPlayerController(PlayerController* runner);
    void RemovePlayerController(PlayerController* runner);
    void SetPlayerInfoText();
    void OnClickLeaveRoom();
    void OnClickButtonL();
    void OnClickButtonR();
    int GetGameFrameCount() const { return gameFrameCount; }
    // The local runner crossed the line (its camera stops turning towards its target).
    void OnLocalRunnerGoal() {}
    PlayerController* LocalRunner() const;
    bool CheckRaceIsEnd() const;
    void CheckPlayerResults();
    void CalculateGameFrame();
    void OnApplicationPause(bool paused) override;

  protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    void BindNetwork();
    void CountdownStep();
    void GameStart();
    engine::Routine RaceStartRoutine();
    engine::Routine ShowGameResult();
    engine::Routine CameraFlush();
    void SetPodium();
    void DisplayStartGreatBad();
    void DisplayComboBonus(PlayerController* runner);
    void CalculateMiniMapSlider();
    void SendRoom(const char* call, engine::NetArgs args = {},
                  engine::CallTarget target = engine::CallTarget::All);
    void KickByViewId(int viewId);
    void PlaceBot(PlayerController* runner);
    void LeaveToLobby(bool plain);
    void PlaySE(int id);

    engine::NetView* view_ = nullptr;
    SoundManager* sm_ = nullptr;
    std::vector<int> subscriptions_;
};
