/*
 * Runs an online room from entry to result. Awake returns to the lobby without a room, otherwise
 * it creates the local runner and binds the room view's calls and the network events. The master
 * sends the calls for the countdown, GameStart and SyncGameResult; each game then runs its own
 * start and result routines. In between, the fixed step applies one shared frame at a time to the
 * runners in playerControllerList. That list is kept sorted by view id, so an index names the same
 * runner in the texts, the mini map and the results.
 */
#include "game/online/RoomController.h"

#include <algorithm>
#include <cmath>

#include "engine/NetView.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/GamePhase.h"
#include "game/app/SoundManager.h"
#include "game/app/TextFormat.h"
#include "game/online/OnlineRules.h"
#include "game/online/PlayerController.h"
#include "game/profile/DataManager.h"
#include "game/race/CameraController.h"
#include "game/race/GameController.h"
#include "game/race/PanelRank.h"
#include "game/race/PlayerInputScript.h"

using engine::CallTarget;
using engine::NetArgs;

namespace {
void Show(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
bool IsJP() {
    return DataManager::Instance && DataManager::Instance->IsJP();
}
constexpr engine::Color kYellow{1, 0.92156863f, 0.015686275f, 1};
}  // namespace

void RoomController::Awake() {
    engine::RoomClient& net = world().network();
    if (!net.connected() || !net.room()) {
        Log("RoomScene: not connected to the room service");
        // Set before the scene change, so Start, the fixed step and the pause handling do nothing
        // while this scene is still alive.
        isSceneExit = true;
        world().LoadScene("LobbyScene");
        return;
    }
    view_ = gameObject().GetComponent<engine::NetView>();
    BindNetwork();

    // The k-th player present takes start point k - 1.
    const int present = static_cast<int>(net.room()->players.size());
    // With three players present the local runner takes point 2; a fifth would share the last
    // point.
    const auto point = static_cast<std::size_t>(std::clamp(present - 1, 0, 3));
    const int chara = DataManager::Instance ? DataManager::Instance->GetCharaSelectNum() : 0;
    // Characters 8 and up use the same eight models, so 10 becomes model 2; the runner applies
    // their colours itself.
    const int model = chara > 7 ? chara - 8 : chara;
    engine::Vec3 pos = startPoints[point] ? startPoints[point]->position() : engine::Vec3{};
    myPlayer =
        world().netObjects().Create("NetCharacter/Character" + std::to_string(model), pos,
                                    engine::Quat::Euler(0, 270, 0), PlayerController::OpenCalls());
    if (arrowTemplate) {
        engine::GameObject* arrow = arrowTemplate(world());
        // RaceStartRoutine finds the arrow by this name to hide it.
        arrow->SetName("PlayerArrow");
        arrow->transform().SetPosition(pos);
    }

    isMasterClient = net.isMasterClient();
    if (!dummyTarget) dummyTarget = world().Find("DummyTarget");
    if (isMasterClient) {
        // Only the master draws the wait. It sends the value on as players enter or leave, so the
        // signal is timed alike in each game.
        randomStartWaitTime = world().random().Range(1.95f, 2.05f);
        Show(dialogWaitingPlayers, true);
    }

    const int type = DataManager::Instance ? DataManager::Instance->buttonType : 0;
    for (std::size_t i = 0; i < buttonType.size(); ++i)
        Show(buttonType[i], static_cast<int>(i) == type);
    sm_ = SoundManager::FindInstance(world());
    if (sm_) sm_->BGMFadeOut(0.8f);
    DisplayComboBonus(nullptr);
    if (startPoints[0] && transformMaxX)
        courseDistance = std::fabs(startPoints[0]->position().x - transformMaxX->position().x);
    Log("CourseDistance : " + std::to_string(courseDistance));
}

void RoomController::BindNetwork() {
    if (view_) {
        view_->OnCall("SetPlayerCount", [this](const NetArgs& a, int) {
            if (!a.empty())
                if (auto* n = std::get_if<std::int32_t>(&a[0])) playerCount = *n;
        });
        // Each game counts six seconds on its own clock. The master sends this for every arrival,
        // so a new player starts the countdown afresh.
        view_->OnCall("WaitStart", [this](const NetArgs&, int) {
            waitTimeMax = 6;
            waitStartTime = Now();
            waitStartFlag = true;
            Show(panelWaitTime, true);
        });
        // The clamp matches the range the master draws from, so a received 3 becomes 2.05.
        view_->OnCall("SerRandomStartWaitTime", [this](const NetArgs& a, int) {
            if (!a.empty())
                if (auto* f = std::get_if<float>(&a[0]))
                    randomStartWaitTime = std::clamp(*f, 1.95f, 2.05f);
        });
        view_->OnCall("GameStart", [this](const NetArgs&, int) { GameStart(); });
        view_->OnCall("SyncGameResult", [this](const NetArgs&, int) {
            // The master repeats the call each step until its own raceEndFlag is up; without this
            // check a repeat would start a second result routine.
            if (raceEndFlag) return;
            raceEndFlag = true;
            StartRoutine(ShowGameResult());
        });
        view_->OnCall("SyncRemoveApplicationPauseChara", [this](const NetArgs& a, int) {
            // A paused game asks for its own runner's removal; the master alone acts on it.
            if (!isMasterClient || a.empty()) return;
            if (auto* id = std::get_if<std::int32_t>(&a[0])) KickByViewId(*id);
        });
    }
    engine::RoomEvents& ev = world().network().events;
    // OnDestroy removes these subscriptions by index, so their order here must match the order
    // there.
    subscriptions_.push_back(ev.playerEntered.Add([this](const engine::NetPlayer& p) {
        Log("OnPlayerEnteredRoom " + p.name);
        engine::RoomClient& net = world().network();
        if (net.isMasterClient() && net.room()) {
            // The newcomer was not present for earlier calls, so the master sends the count, the
            // countdown and the start delay again.
            playerCount = static_cast<int>(net.room()->players.size());
            SendRoom("SetPlayerCount", {std::int32_t{playerCount}});
            SendRoom("WaitStart");
            SendRoom("SerRandomStartWaitTime", {randomStartWaitTime});
            Show(dialogWaitingPlayers, false);
        }
        SetPlayerInfoText();
        PlaySE(static_cast<int>(SEID::TrainingStart));
    }));
    subscriptions_.push_back(ev.playerLeft.Add([this](const engine::NetPlayer& p) {
        Log("OnPlayerLeftRoom " + p.name);
        engine::RoomClient& net = world().network();
        if (net.isMasterClient() && net.room()) {
            isMasterClient = true;
            // The countdown is not restarted on a departure; it stops being stepped once the count
            // is back to one.
            playerCount = static_cast<int>(net.room()->players.size());
            SendRoom("SetPlayerCount", {std::int32_t{playerCount}});
            SendRoom("SerRandomStartWaitTime", {randomStartWaitTime});
        }
    }));
    subscriptions_.push_back(ev.masterChanged.Add([this](const engine::NetPlayer& p) {
        Log("OnMasterClientSwitched " + p.name);
        // The race is not carried on under a new master: each remaining game leaves as well.
        OnClickLeaveRoom();
    }));
    subscriptions_.push_back(ev.roomLeft.Add([this] {
        Log("OnLeftRoom");
        // A room that was left goes through the music fade and AppManager; a lost connection below
        // loads the lobby directly.
        LeaveToLobby(false);
    }));
    subscriptions_.push_back(ev.disconnected.Add([this](int cause) {
        Log("OnDisconnected " + std::to_string(cause));
        LeaveToLobby(true);
    }));
    subscriptions_.push_back(ev.connectFailed.Add([this](int cause) {
        Log("OnFailedToConnect " + std::to_string(cause));
        LeaveToLobby(true);
    }));
}

void RoomController::OnDestroy() {
    // Empty when Awake gave up before BindNetwork. Otherwise the handlers capture this object and
    // must be gone before it is.
    if (subscriptions_.empty()) return;
    engine::RoomEvents& ev = world().network().events;
    ev.playerEntered.Remove(subscriptions_[0]);
    ev.playerLeft.Remove(subscriptions_[1]);
    ev.masterChanged.Remove(subscriptions_[2]);
    ev.roomLeft.Remove(subscriptions_[3]);
    ev.disconnected.Remove(subscriptions_[4]);
    ev.connectFailed.Remove(subscriptions_[5]);
    subscriptions_.clear();
}

void RoomController::Start() {
    if (isSceneExit) return;
    AppManager::currentGamePhase = GamePhase::OnlineGamePlay;
    Show(uiPanels[0], true);
    Show(uiPanels[1], false);
    Show(panelWaitTime, false);
    Show(imageReady, false);
    Show(imageGo, false);
    if (startPoints[0] && transformMaxX)
        courseDistance = std::fabs(startPoints[0]->position().x - transformMaxX->position().x);
    errorPlayerNumList.clear();
    if (DataManager::Instance) DataManager::Instance->CountUpPlayCount();
}

void RoomController::SendRoom(const char* call, NetArgs args, CallTarget target) {
    if (view_) view_->Call(call, target, std::move(args));
}

void RoomController::PlaySE(int id) {
    if (sm_) sm_->PlaySE(id);
}

// ---- the runner list

void RoomController::SetPlayerController(PlayerController* runner) {
    if (std::find(playerControllerList.begin(), playerControllerList.end(), runner) ==
        playerControllerList.end()) {
        playerControllerList.push_back(runner);
        Log("SetPlayerController Add");
        // After the start the frames own the position, so a bot that registers late is not moved
        // back to its start point.
        if (runner->isBot && !gameStartFlag) PlaceBot(runner);
    }
    SetPlayerInfoText();
}

void RoomController::RemovePlayerController(PlayerController* runner) {
    std::erase(playerControllerList, runner);
    SetPlayerInfoText();
}

void RoomController::PlaceBot(PlayerController* runner) {
    // Where its player would stand: the k-th player present takes start point k - 1.
    const engine::NetRoomInfo* room = world().network().room();
    const engine::NetView* v = runner->view();
    if (!room || !v) return;
    // The bot whose owner is third in the room's list gets startPoints[2]; one beyond the points
    // stays where it was created.
    for (std::size_t i = 0; i < room->players.size() && i < startPoints.size(); ++i)
        if (room->players[i].actorNumber == v->ownerActor() && startPoints[i])
            runner->transform().SetPosition(startPoints[i]->position());
}

PlayerController* RoomController::LocalRunner() const {
    for (PlayerController* p : playerControllerList)
        if (p->isControllable) return p;
    // Null before the local runner registers and after it has been removed, so callers test the
    // result.
    return nullptr;
}

void RoomController::SetPlayerInfoText() {
    for (engine::Text* t : textPlayerInfo)
        if (t) t->text.clear();
    // This also reorders the list itself, so the method must not be called from inside a loop over
    // it.
    std::sort(playerControllerList.begin(), playerControllerList.end(),
              [](const PlayerController* a, const PlayerController* b) {
                  return a->netViewID < b->netViewID;
              });
    const bool jp = IsJP();
    for (std::size_t i = 0; i < playerControllerList.size() && i < textPlayerInfo.size(); ++i) {
        PlayerController* p = playerControllerList[i];
        Log("player " + std::to_string(i) + " wins " + std::to_string(p->winCount));
        engine::Text* t = textPlayerInfo[i];
        if (!t) continue;
        // Computer runners are marked as such; they have no wins of their own.
        t->text = "[" + std::to_string(i + 1) + "]  " +
                  (p->isBot ? std::string(jp ? "CPU (コンピューター)" : "CPU (computer)")
                            : (jp ? "勝数 : " : "Wins : ") + FormatGrouped(p->winCount));
        t->color = p->isControllable ? kYellow : engine::Color{1, 1, 1, 1};
    }
}

// ---- leaving

void RoomController::OnClickLeaveRoom() {
    PlaySE(static_cast<int>(SEID::ButtonBack));
    // Only asks to leave; the scene changes when roomLeft arrives and calls LeaveToLobby.
    world().network().LeaveRoom();
}

void RoomController::LeaveToLobby(bool plain) {
    // A disconnect after an exit has begun must not load the lobby again.
    if (isSceneExit && plain) return;
    isSceneExit = true;
    if (plain || !AppManager::Instance) {
        world().LoadScene("LobbyScene");
        return;
    }
    if (sm_) sm_->BGMFadeOutIn(0.5f, 0);
    AppManager::Instance->LoadScene("LobbyScene");
}

void RoomController::OnApplicationPause(bool paused) {
    if (!paused || isSceneExit) return;
    Log("OnApplicationPause on Multiplay");
    // The master leaves by itself. Another player asks the master, which sends LeaveRoom on that
    // runner's view, and its own copy then leaves the room.
    if (world().network().isMasterClient()) {
        OnClickLeaveRoom();
    } else if (PlayerController* me = LocalRunner()) {
        SendRoom("SyncRemoveApplicationPauseChara", {std::int32_t{me->netViewID}},
                 CallTarget::Master);
    }
}

void RoomController::KickByViewId(int viewId) {
    for (PlayerController* p : playerControllerList)
        if (p->netViewID == viewId) {
            p->KickCharacter();
            // Return at once: the LeaveRoom handler can remove the runner from the list being
            // walked.
            return;
        }
}

// ---- taps

void RoomController::OnClickButtonL() {
    for (PlayerController* p : playerControllerList)
        if (p->isControllable && p->pis) p->pis->OnClickButtonL();
}

void RoomController::OnClickButtonR() {
    for (PlayerController* p : playerControllerList)
        if (p->isControllable && p->pis) p->pis->OnClickButtonR();
}

// ---- the fixed step

void RoomController::FixedUpdate() {
    if (isSceneExit) return;
    if (playerCount > 1) CountdownStep();
    // Just the master judges the end, so all games switch to the result on one decision.
    if (world().network().isMasterClient() && !raceEndFlag && gameStartFlag && CheckRaceIsEnd())
        SendRoom("SyncGameResult");

    if (PlayerController* me = LocalRunner()) {
        if (TextRaceTime) TextRaceTime->text = FormatFloat(me->raceTime, 2);
        // The fill shows the missing part: a speed value of 0.3 gives 0.7.
        if (sliderSpeed) sliderSpeed->fillAmount = 1 - me->GetSpeedSliderValue();
        const float h = me->GetHpSliderValue();
        if (sliderHP && h >= 0 && h < 1) sliderHP->fillAmount = 1 - h;
        if (textCurrentSpeed) textCurrentSpeed->text = FormatFloat(me->mySpeed * 3.57f, 1);
        if (textCurrentHP) textCurrentHP->text = h <= 0 ? "0 %" : FormatFloat(h * 100.0f, 0) + " %";
        DisplayComboBonus(me);
        if (flagRaceStarted) DisplayStartGreatBad();
        if (dummyTarget) {
            engine::Vec3 d = dummyTarget->transform().position();
            d.x = me->transform().position().x;
            dummyTarget->transform().SetPosition(d);
        }
    }
    CalculateMiniMapSlider();
    if (calculateFrameStartFlag && !raceEndFlag) CalculateGameFrame();
    // The camera turns 3 units of azimuth a second after the start, and the minimum stops it
    // exactly at cameraMaxAngle.
    if (flagRaceStarted && cameraController && cameraController->azimuth < cameraMaxAngle)
        cameraController->azimuth = std::min(
            cameraController->azimuth + 3.0f * world().time().fixedDeltaTime, cameraMaxAngle);
}

void RoomController::CountdownStep() {
    if (gameStartFlag || !waitStartFlag) return;
    // With waitTimeMax 6 and 5.2 s gone, 0.8 is left and the master closes the room; after 6 s it
    // sends GameStart.
    waitTime = waitTimeMax - (Now() - waitStartTime);
    engine::RoomClient& net = world().network();
    if (waitTime < 1 && net.isMasterClient() && net.room() && net.room()->isVisible)
        net.SetRoomFlags(false, false);  // nobody joins in the last second
    if (waitTime < 0 && net.isMasterClient()) {
        waitTime = 0;
        // gameStartFlag is raised by the call's handler, so this may be sent again until then;
        // GameStart ignores repeats.
        SendRoom("GameStart");
    }
}

void RoomController::LateUpdate() {
    if (textWaitTime)
        textWaitTime->text = FormatFloat(std::max(waitTime, 0.0f), 1) + (IsJP() ? " 秒" : " sec.");
}

bool RoomController::CheckRaceIsEnd() const {
    // A runner counts as done only when it has crossed the line and its coasting time is over. An
    // empty list counts as ended, since all_of is true for no elements.
    return std::all_of(
        playerControllerList.begin(), playerControllerList.end(),
        [](const PlayerController* p) { return p->goalFlag && p->flagGoalAfterWait; });
}

void RoomController::CalculateGameFrame() {
    const bool master = world().network().isMasterClient();
    for (std::size_t i = 0; i < playerControllerList.size(); ++i) {
        // No runner moves until each table holds the next frame, so one late table holds all of
        // them and they stay in step.
        if (playerControllerList[i]->CheckFrameCountKey(gameFrameCount + 1)) continue;
        // The start countdown is nobody's stall: no table holds a frame before its runner starts.
        if (!master || !flagRaceStarted) return;
        const int index = static_cast<int>(i);
        // The list repeats a single index, so its size is the number of steps in a row that runner
        // has held up the race. Another runner's stall starts again from one.
        if (!errorPlayerNumList.empty() && errorPlayerNumList.front() != index)
            errorPlayerNumList.clear();
        errorPlayerNumList.push_back(index);
        // When one runner stalls past the limit, the master gives up the room instead of waiting
        // without end.
        if (static_cast<int>(errorPlayerNumList.size()) > online::kStallLimitSteps) {
            Log(" errorPlayerNumList.Count > 120 ");
            errorPlayerNumList.clear();
            OnClickLeaveRoom();
        }
        return;
    }
    errorPlayerNumList.clear();
    gameFrameCount += 1;
    for (PlayerController* p : playerControllerList) p->PlayerSetFrameCountPosition(gameFrameCount);
}

// ---- the start

void RoomController::GameStart() {
    if (gameStartFlag) return;
    gameStartFlag = true;
    std::sort(playerControllerList.begin(), playerControllerList.end(),
              [](const PlayerController* a, const PlayerController* b) {
                  return a->netViewID < b->netViewID;
              });
    StartRoutine(RaceStartRoutine());
    // Frame replay begins 0.1 s later. The owner token ties the callback, which captures this, to
    // the object's life.
    world()
        .tweens()
        .DelayedCall(0.1f, [this] { calculateFrameStartFlag = true; })
        .SetOwner(gameObject().lifeToken());
    Show(panelWaitTime, false);
    Show(dialogWaitingPlayers, false);
}

engine::Routine RoomController::RaceStartRoutine() {
    DataManager* dm = DataManager::Instance;
    const bool goSupport = dm && dm->useGoSupportSetting;
    if (goSupport) dm->UseGoSupport();
    Show(textGreat, false);
    Show(textBad, false);
    PlaySE(static_cast<int>(SEID::RaceReady));
    Show(imageReady, true);
    Show(dialogStartText, true);
    timeLeftForStart = randomStartWaitTime;
    while (timeLeftForStart > 0) {
        timeLeftForStart -= world().time().deltaTime;
        // With the support the line shrinks with the wait: half of it left fills 0.5. Without it
        // the line stays at 0 and gives no hint.
        if (imageReadyLine)
            imageReadyLine->fillAmount =
                goSupport ? std::max(0.0f, timeLeftForStart) / randomStartWaitTime : 0;
        co_await engine::NextFrame();
    }
    PlaySE(static_cast<int>(SEID::RaceStart));
    co_await engine::WaitSeconds(0.01f);
    startTime = Now();
    // RaceStart sets the speed rather than adding to it, so a runner reached by both the message
    // and the direct call starts at the same speed.
    if (myPlayer) myPlayer->BroadcastMessage("RaceStart");
    if (PlayerController* me = LocalRunner()) me->RaceStart();
    flagRaceStarted = true;
    Show(world().Find("PlayerArrow"), false);
    Show(imageReady, false);
    Show(imageGo, true);
    const int pick = world().random().Range(0, 6);
    if (sm_) sm_->PlayBGM(pick < 2 ? 5 : pick < 4 ? 4 : 3);
    if (onRaceStart) onRaceStart();
    co_await engine::WaitSeconds(0.5f);
    Show(dialogStartText, false);
    Show(imageGo, false);  // the banner's moment is over; the race needs the view
}

void RoomController::DisplayStartGreatBad() {
    PlayerController* me = LocalRunner();
    // Checked each step until the first touch is known, then the verdict is shown once.
    if (isDisplayedStartGreatBad || !me || !me->pis || !me->pis->isFirstTouch) return;
    isDisplayedStartGreatBad = true;
    if (me->pis->isRocketStarted) Show(textGreat, true);
    if (me->pis->isFlying || me->startValue < 0) Show(textBad, true);
}

void RoomController::DisplayComboBonus(PlayerController* runner) {
    if (!textComboBonus) return;
    const float rate = runner ? runner->fComboBonusAlphaRate : 0;
    // Null or a rate up to 0.1 hides the text; 0.5 shows a white 50%, 0.8 is yellow, and 1 or more
    // is red.
    if (rate <= 0.1f) {
        textComboBonus->gameObject().SetActive(false);
        return;
    }
    textComboBonus->gameObject().SetActive(true);
    textComboBonus->text = FormatFloat(rate * 100.0f, 0) + "%";
    textComboBonus->color = rate < 0.75f ? engine::Color{1, 1, 1, 1}
                            : rate < 1   ? kYellow
                                         : engine::Color{1, 0, 0, 1};
}

void RoomController::CalculateMiniMapSlider() {
    if (courseDistance <= 0 || !startPoints[0]) return;
    const float x0 = startPoints[0]->position().x;
    for (std::size_t i = 0; i < playerControllerList.size() && i < sliderMiniMap.size(); ++i) {
        PlayerController* p = playerControllerList[i];
        const float run = std::fabs(x0 - p->transform().position().x);
        // On a course of 100, a runner 25 from the start fills 1 - 75 / 100 = 0.25; past the end
        // the maximum holds it at 1.
        if (sliderMiniMap[i])
            sliderMiniMap[i]->fillAmount =
                1 - std::max(0.0f, (courseDistance - run) / courseDistance);
        if (imageHandelMiniMap[i])
            imageHandelMiniMap[i]->color = p->isControllable ? kYellow : engine::Color{1, 1, 1, 1};
    }
}

// ---- the end

void RoomController::CheckPlayerResults() {
    std::vector<int> places;
    for (PlayerController* p : playerControllerList) places.push_back(p->resultNum);
    const int n = static_cast<int>(places.size());
    for (int i = 1; i <= n; ++i)
        if (std::find(places.begin(), places.end(), i) != places.end())
            Log(std::to_string(i) + " is Ok");
    // c.runner is an index into places, which was filled in list order, so it also indexes the
    // list. ChangeResult sends each new place to the other games.
    for (const online::PlaceChange& c : online::CheckPlayerResults(places)) {
        playerControllerList[static_cast<std::size_t>(c.runner)]->ChangeResult(c.place);
        Log(std::to_string(c.place) + " is Ok _ 2");
    }
}

void RoomController::SetPodium() {
    std::vector<int> places;
    for (PlayerController* p : playerControllerList) places.push_back(p->resultNum);
    const std::vector<online::PodiumSpot> spots = online::SetPodium(places);
    for (std::size_t i = 0; i < spots.size(); ++i) {
        PlayerController* p = playerControllerList[i];
        // Set before CharaResultAnim, which picks the pose by place. The change is not sent; each
        // game works it out from its own places.
        p->resultNum = spots[i].place;
        const int slot = spots[i].slot;
        // A runner without a slot stays where it finished, with its new place but no pose.
        if (slot < 0) continue;
        if (engine::Transform* t = podiumPoints[static_cast<std::size_t>(slot)]) {
            p->transform().SetPosition(t->position());
            p->transform().SetRotation(engine::Quat::Euler(0, 90, 0));
        }
        p->Stop();
        p->CharaResultAnim();
    }
}

engine::Routine RoomController::CameraFlush() {
    for (int round = 0; round < 3; ++round) {
        // Three flashes take 1.2 s and the pause 1 s, so the three rounds last about 6.6 s and end
        // with the light at 0.
        for (const auto& [intensity, seconds] : std::initializer_list<std::pair<float, float>>{
                 {8, 0.1f}, {0, 0.5f}, {8, 0.1f}, {0, 0.3f}, {8, 0.1f}, {0, 0.1f}}) {
            if (lightCameraFlush) lightCameraFlush->intensity = intensity;
            co_await engine::WaitSeconds(seconds);
        }
        co_await engine::WaitSeconds(1);
    }
}

engine::Routine RoomController::ShowGameResult() {
    if (world().network().isMasterClient()) CheckPlayerResults();
    if (sm_) sm_->BGMFadeOut(0.2f);
    AppManager::currentGamePhase = GamePhase::OnlineGameResult;
    co_await engine::WaitSeconds(3);  // the master's corrections arrive meanwhile

    auto podium = [this] {
        Show(cameras[0], false);
        Show(cameras[1], true);
        Show(uiPanels[0], false);
        Show(uiPanels[1], true);
        SetPodium();
        StartRoutine(CameraFlush());
        for (auto& play : particleConfetti)
            if (play) play();
    };
    // The podium reads the places as they are now, before SetPodium moves any down.
    lastResult = {};
    lastResult.playerCount = playerCount;
    for (PlayerController* p : playerControllerList)
        lastResult.runners.push_back(
            {p->netViewID, p->resultNum, p->raceTime, p->isControllable, p->isBot});
    if (AppManager::Instance)
        AppManager::Instance->FadeInAction(podium);
    else
        podium();

    // Both stay 0 when the local runner has already been removed from the list.
    int rank = 0;
    float time = 0;
    for (std::size_t i = 0; i < playerControllerList.size(); ++i) {
        PlayerController* p = playerControllerList[i];
        Log("Rank:" + std::to_string(p->resultNum) + " time:" + FormatFloat(p->raceTime, 2) +
            " isControllable:" + (p->isControllable ? "True" : "False"));
        // Place 2 goes to row 1. The clamp puts a runner with place 0 in the first row and any
        // place past 4 in the last.
        const std::size_t row = static_cast<std::size_t>(std::clamp(p->resultNum - 1, 0, 3));
        if (PanelRank* r = panelRankforResult[row])
            r->SetRankValues(p->raceTime, false, p->isControllable);
        if (!p->isControllable) continue;
        rank = p->resultNum;
        time = p->raceTime;
    }
    // The larger number is taken, since the announced count and the list can differ: 2 announced
    // with 3 listed gives 3.
    const int count = std::max(playerCount, static_cast<int>(playerControllerList.size()));
    const int points = online::CalculatePoints(rank, time, count);
    const int coins = online::CalculateCoin(rank, time, count);
    if (textXPEarned) textXPEarned->text = FormatGrouped(points);
    if (textCoinEarned) textCoinEarned->text = FormatGrouped(coins);
    fTimeForShare = time;
    Show(objNewRecord, false);

    if (rank == 1) PlaySE(static_cast<int>(SEID::Win));
    PlaySE(static_cast<int>(SEID::GuestSound));
    // A race against computer runners only earns its points and coins; it is no versus match,
    // so no win in it reaches the versus record or the wins ranking.
    const bool versus =
        std::any_of(playerControllerList.begin(), playerControllerList.end(),
                    [](const PlayerController* p) { return !p->isControllable && !p->isBot; });
    if (DataManager* dm = DataManager::Instance) {
        // Points go to the character selected in the profile; the versus record changes only with
        // a human opponent still in the list.
        dm->AddTrainingPoints(dm->GetCharaSelectNum(), points);
        dm->AddCoin(coins);
        if (versus) dm->SetNetVSResult(rank);
    }
    if (versus && AppManager::Instance) AppManager::Instance->ReportScoreWinsToGameService();
    lastResult.shown = true;
    lastResult.rank = rank;
    lastResult.time = time;
    lastResult.points = points;
    lastResult.coins = coins;
    lastResult.playerCount = count;
    if (onResult) onResult(lastResult);
    co_await engine::WaitSeconds(1);

    // The panels appear one after another, half a second apart; an unset one takes no time.
    for (PanelRank* r : panelRankforResult) {
        if (!r) continue;
        r->DoAnimationFadeIN();
        co_await engine::WaitSeconds(0.5f);
    }
    co_await engine::WaitSeconds(1);
    for (engine::GameObject* b : endOfResultButtons) Show(b, true);
    co_await engine::WaitSeconds(0.1f);
}
