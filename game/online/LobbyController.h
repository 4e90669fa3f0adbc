/*
 * Declares the controller that the lobby's scene builder fills with pointers and whose OnClick
 * methods it ties to the buttons. The widgets belong to the scene, not to this class.
 */
#pragma once
// The lobby scene "LobbyScene": the versus record, players online, the versus-wins rank, the
// go-support packs, random matchmaking, the failure and success panels, and the way back to the
// title.
#include "engine/Routine.h"
#include "game/app/ControllerBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine
class OnlineController;

class LobbyController : public ControllerBase {
  public:
    // Set when the service reports the connection, or in Awake if it was already up; cleared when
    // the connection is lost. It decides whether matching is enabled on entry.
    bool flagLobbyJoined = false;
    // Set once the player heads for the title; it blocks repeated presses and panel changes.
    bool isChangeScene = false;
    OnlineController* onlineController = nullptr;
    engine::GameObject* panelFailed = nullptr;
    engine::GameObject* panelSuccess = nullptr;
    engine::Button* buttonRandomMatching = nullptr;
    engine::Text* textMessage = nullptr;
    engine::Text* textVersusRecord = nullptr;
    engine::Text* textPlayersOnline = nullptr;
    engine::Text* textFailed = nullptr;
    engine::Button* buttonGoSupport1x = nullptr;
    engine::Button* buttonGoSupport5x = nullptr;
    engine::Button* buttonGoSupport20x = nullptr;
    engine::Text* textRank = nullptr;

    void OnClickRandomMatching();
    void OnClickConnectTryAgain();
    void OnClickCreateRandomRoom();
    void OnClickTitle();
    void OnClickLeaderBoard();
    // The prices appear again in RefreshGoSupportButtons and in the button captions, so change all
    // three together. Bigger packs cost less per piece: 3000, 2850 and 2700 coins.
    void OnClickBuyGoSupport1x() { BuyGoSupportItem(1, 3000); }
    void OnClickBuyGoSupport5x() { BuyGoSupportItem(5, 14250); }
    void OnClickBuyGoSupport20x() { BuyGoSupportItem(20, 54000); }
    void PlaySEButtonOn();
    void PlaySEButtonOff();
    void HideAdAllForDialog();
    void CloseDialog();
    void BuyGoSupportItem(int nItem, int useCoin);
    void RefreshGoSupportButtons();

  protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    engine::Routine RandomMatching();
    void FillFailureText();
    void PlaySE(int id);
    // Id of the connectedToMaster handler, or 0 when there is none to remove.
    int subscription_ = 0;
};
