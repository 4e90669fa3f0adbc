#pragma once
// The lobby's hold on the room service: connecting with the game version, the player's name,
// random matchmaking with the create fallback, and what the failures leave behind.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Behaviour.h"

enum class MatchingState { Success = 0, MatchingNow = 1, Failed = 2 };

class OnlineController : public engine::Behaviour {
  public:
    static constexpr const char* gameVersionStr = "1.1";
    static inline std::string gameSceneName = "RoomScene";
    static inline std::string menuSceneName = "LobbyScene";
    static constexpr int kMaxConcurrentUsers = 32757;

    std::uint8_t maxPlayers = 4;
    MatchingState matchingState = MatchingState::Success;
    int disconnectCause = 0;
    bool connectFailed = false;
    // Where the service is: the settings' room server address.
    std::string serverAddress;

    void JoinRandomRoom();
    void CreateRandomRoom();
    void SetPlayerName(const std::string& name);
    void connectingTryAgain();

  protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    void Connect();
    std::vector<int> subscriptions_;
};
