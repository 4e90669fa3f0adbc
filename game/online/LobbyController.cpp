/*
 * Runs the lobby screen on top of OnlineController. The connectedToMaster event unlocks matching,
 * and a press then starts a routine that tries to join a random room and creates one if that
 * fails. LateUpdate polls the connection flags each frame and swaps the success and failure panels
 * to suit. Buying go supports changes the profile first and redraws the counters and pack buttons
 * afterwards.
 */
#include "game/online/LobbyController.h"

#include "engine/Network.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/GamePhase.h"
#include "game/app/SoundManager.h"
#include "game/online/OnlineController.h"
#include "game/profile/DataManager.h"

namespace {
bool IsJP() {
    return DataManager::Instance && DataManager::Instance->IsJP();
}
void Show(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

void LobbyController::Awake() {
    ControllerBase::Awake();
    // When the object is already marked for destruction after the base Awake, it must not
    // subscribe or touch the shared game phase. Start makes the same check.
    if (gameObject().destroyPending()) return;
    // The handler captures `this`, and the network outlives the scene's objects, so OnDestroy has
    // to remove it.
    subscription_ = world().network().events.connectedToMaster.Add([this] {
        Log("Lobby Joined ");
        if (textMessage) textMessage->text.clear();
        flagLobbyJoined = true;
        if (buttonRandomMatching) buttonRandomMatching->interactable = true;
    });
    // Back in the lobby from a room, already connected: matching is available at once.
    if (world().network().state() == engine::NetState::ConnectedToMaster) flagLobbyJoined = true;
}

void LobbyController::OnDestroy() {
    // 0 stands for no subscription, which is the case when Awake returned early.
    if (subscription_) world().network().events.connectedToMaster.Remove(subscription_);
    subscription_ = 0;
    ControllerBase::OnDestroy();
}

void LobbyController::Start() {
    ControllerBase::Start();
    if (gameObject().destroyPending()) return;
    AppManager::currentGamePhase = GamePhase::Lobby;
    const DataManager* dm = DataManager::Instance;
    const int wins = dm ? dm->GetNetVSWinCount() : 0;
    const int matches = dm ? dm->GetNetVSCount() : 0;
    if (textVersusRecord)
        textVersusRecord->text =
            IsJP() ? std::to_string(wins) + " 勝 / " + std::to_string(matches) + " 戦"
                   : std::to_string(wins) + " of " + std::to_string(matches);
    if (textPlayersOnline) textPlayersOnline->text = "---";
    if (textMessage) textMessage->text = IsJP() ? "接続中..." : "Connecting...";
    // Awake has already settled the flag for a connection that was up beforehand. In that case the
    // button is enabled here and the connecting text is cleared again below, as no further event
    // is needed.
    if (buttonRandomMatching) buttonRandomMatching->interactable = flagLobbyJoined;
    if (flagLobbyJoined && textMessage) textMessage->text.clear();
    if (AppManager* am = AppManager::Instance) {
        am->ReportScoreWinsToGameService();
        am->SetWinsRankText(textRank);
    }
    RefreshGoSupportButtons();
}

void LobbyController::PlaySE(int id) {
    if (SoundManager* sm = SoundManager::FindInstance(world())) sm->PlaySE(id);
}

void LobbyController::FillFailureText() {
    if (!textFailed) return;
    // The cause recorded by the connectFailed event picks the text: a full service asks the player
    // to wait, and everything else is reported as a network error.
    const bool ccu = onlineController &&
                     onlineController->disconnectCause == OnlineController::kMaxConcurrentUsers;
    if (ccu)
        textFailed->text = IsJP() ? "同時接続ユーザーの上限に達しました。\n"
                                    "しばらく時間をおいてから再接続してください。"
                                  : "Maximum concurrent users reached. Try again later.";
    else
        textFailed->text = IsJP() ? "サーバーに接続できませんでした。\n"
                                    "電波状況をご確認の上、再接続してください。"
                                  : "Network Error.\nPlease confirm your network connection and "
                                    "try again later.";
}

void LobbyController::LateUpdate() {
    // Going back to the title disconnects on purpose, and that event sets connectFailed. Without
    // the isChangeScene test the failure panel would come up while the scene is leaving.
    if (isChangeScene || !onlineController) return;
    const bool failed = onlineController->connectFailed;
    // The activeSelf tests make each swap happen once per change, so the failure text is not
    // rebuilt every frame. The success panel stands for "not failed" and is also shown while still
    // connecting.
    if (failed && panelFailed && !panelFailed->activeSelf()) {
        FillFailureText();
        Show(panelFailed, true);
        Show(panelSuccess, false);
    }
    if (!failed && panelSuccess && !panelSuccess->activeSelf()) {
        Show(panelFailed, false);
        Show(panelSuccess, true);
    }
    if (flagLobbyJoined) {
        engine::RoomClient& net = world().network();
        if (textPlayersOnline) textPlayersOnline->text = std::to_string(net.playersOnline());
        if (!net.connected()) {
            Log("Lobby: the connection was lost");
            FillFailureText();
            Show(panelFailed, true);
            Show(panelSuccess, false);
            // Clearing the flag stops this block from running again until connectedToMaster sets
            // it anew.
            flagLobbyJoined = false;
        }
    }
}

void LobbyController::OnClickRandomMatching() {
    PlaySE(static_cast<int>(SEID::ButtonOn));
    StartRoutine(RandomMatching());
}

engine::Routine LobbyController::RandomMatching() {
    if (buttonRandomMatching) buttonRandomMatching->interactable = false;
    if (textMessage) textMessage->text = IsJP() ? "マッチング中..." : "Matching...";
    // JoinRandomRoom sets MatchingNow, or Failed if the request is refused, before it returns. The
    // wait below relies on that, because matchingState starts out as Success and would otherwise
    // end the routine at once.
    onlineController->JoinRandomRoom();
    while (onlineController->matchingState == MatchingState::MatchingNow)
        co_await engine::EndOfFrame();
    // On success the button stays disabled, as the room scene is about to replace the lobby.
    if (onlineController->matchingState == MatchingState::Success) co_return;
    // Any failed join leads here, and creating a room goes through the same states as joining.
    // Only when both fail does the player get the error text and the button back.
    onlineController->CreateRandomRoom();
    while (onlineController->matchingState == MatchingState::MatchingNow)
        co_await engine::EndOfFrame();
    if (onlineController->matchingState == MatchingState::Success) co_return;
    Log("Room Create Error");
    if (textMessage) textMessage->text = IsJP() ? "マッチング失敗" : "Matching Error";
    if (buttonRandomMatching) buttonRandomMatching->interactable = true;
}

void LobbyController::OnClickConnectTryAgain() {
    if (textMessage) textMessage->text = IsJP() ? "接続中..." : "Connecting...";
    // Does nothing unless connectFailed is set. Otherwise the retry clears it, and the next
    // LateUpdate brings the success panel back with the text set above.
    if (onlineController) onlineController->connectingTryAgain();
}

void LobbyController::OnClickCreateRandomRoom() {
    if (onlineController) onlineController->CreateRandomRoom();
}

void LobbyController::OnClickTitle() {
    if (isChangeScene) return;
    // Must be set before Disconnect, so that LateUpdate ignores the drop and a second press is
    // turned away.
    isChangeScene = true;
    PlaySE(static_cast<int>(SEID::ButtonBack));
    world().network().Disconnect();
    if (AppManager::Instance)
        AppManager::Instance->LoadScene("TitleScene");
    else
        world().LoadScene("TitleScene");
}

void LobbyController::OnClickLeaderBoard() {
    PlaySE(static_cast<int>(SEID::ButtonOn));
    if (DataManager::Instance) DataManager::Instance->WitchRankingSelected = 1;
    LoadDialogScene(
        "DialogRanking", nullptr, [] { AppManager::currentGamePhase = GamePhase::Lobby; }, nullptr);
}

void LobbyController::PlaySEButtonOn() {
    PlaySE(static_cast<int>(SEID::ButtonOn));
}

void LobbyController::PlaySEButtonOff() {
    PlaySE(static_cast<int>(SEID::ButtonBack));
}

// The banner is a stand-in until the advert network lands.
void LobbyController::HideAdAllForDialog() {}
void LobbyController::CloseDialog() {}

void LobbyController::BuyGoSupportItem(int nItem, int useCoin) {
    DataManager* dm = DataManager::Instance;
    // Having exactly the price is enough. With fewer coins, or no profile, nothing is changed and
    // no sound is played.
    if (!dm || dm->coin < useCoin) return;
    PlaySE(static_cast<int>(SEID::Purchase));
    dm->AddGoSupoort(nItem);
    dm->UseCoin(useCoin);
    if (AppManager* am = AppManager::Instance) {
        am->SendCoinLogGoSupportBuy(nItem, useCoin);
        am->DrawCoinsWithAnime();
        am->DrawGoSupportWithAnime();
    }
    // The balance has dropped, so packs that were affordable may no longer be: 15000 coins less
    // 14250 leaves 750, and all three buttons go grey.
    RefreshGoSupportButtons();
}

// The limits must equal the prices passed by the OnClickBuyGoSupport handlers, or a button would
// be enabled for a purchase that BuyGoSupportItem refuses. With 20000 coins the 1x and 5x packs
// are open and the 20x pack is not.
void LobbyController::RefreshGoSupportButtons() {
    const int coins = DataManager::Instance ? DataManager::Instance->coin : 0;
    if (buttonGoSupport1x) buttonGoSupport1x->interactable = coins >= 3000;
    if (buttonGoSupport5x) buttonGoSupport5x->interactable = coins >= 14250;
    if (buttonGoSupport20x) buttonGoSupport20x->interactable = coins >= 54000;
}
