/*
 * Runs one runner of the online race in each game. Awake decides from the view whether this copy
 * is the owner's, and Bind ties the view's calls to the handlers. After RaceStart the owner's
 * fixed step turns its speed into distances in the frame table, the view's stream carries that
 * table, and PlayerSetFrameCountPosition moves each copy by the frame the room controller names.
 * The trigger calls ask for a value, and only the owner's copy answers them, with a second call
 * that carries it.
 */
#include "game/online/PlayerController.h"

#include "engine/Animator.h"
#include "engine/NetView.h"
#include "engine/World.h"
#include "game/characters/CharacterAppearance.h"
#include "game/online/RoomController.h"
#include "game/profile/DataManager.h"
#include "game/race/CharaController.h"
#include "game/race/PlayerInputScript.h"

using engine::NetArgs;

const std::vector<std::string>& PlayerController::OpenCalls() {
    static const std::vector<std::string> calls{"SetPlayerColor", "SyncPlayerWinCountTrigger",
                                                "SyncPlayerInfoDataStTrigger"};
    return calls;
}

namespace {
// Reads just the first argument. A call with no argument, or one of another type, yields the
// fallback, so SyncResult sent without an int sets place 0.
template <class T>
T Arg(const NetArgs& args, T fallback) {
    if (args.empty()) return fallback;
    if (const T* v = std::get_if<T>(&args[0])) return *v;
    return fallback;
}
}  // namespace

void PlayerController::Awake() {
    view_ = gameObject().GetComponent<engine::NetView>();
    isControllable = view_ && view_->isMine();
    if (isControllable) {
        pis = gameObject().AddComponent<PlayerInputScript>();
        pis->isNetworkMode = true;
        pis->playerController = this;
    }
    if (engine::GameObject* gc = world().FindWithTag("GameController"))
        roomController = gc->GetComponent<RoomController>();
    netViewID = view_ ? view_->viewId() : 0;
    // A bot is known from the room's player list, matched by the actor that owns the view; isBot
    // stays false when there is no room or no match.
    if (const engine::NetRoomInfo* room = world().network().room(); room && view_)
        for (const engine::NetPlayer& p : room->players)
            if (p.actorNumber == view_->ownerActor()) isBot = p.isBot;
    gameObject().SetName(gameObject().name() + std::to_string(netViewID));
    name = gameObject().name();
    dicFrameCountPosX.clear();
    myAnimator = gameObject().GetComponent<engine::Animator>();
    if (const DataManager* dm = DataManager::Instance) {
        characterNum = dm->GetCharaSelectNum();
        RunnerModel::SetPlayerParameter(
            dm->GetCharaParameter(characterNum, ParameterType::MaxSpeed),
            dm->GetCharaParameter(characterNum, ParameterType::Accele),
            dm->GetCharaParameter(characterNum, ParameterType::Brake),
            dm->GetCharaParameter(characterNum, ParameterType::HP));
    }
    Log("acceleration:" + std::to_string(acceleration) +
        " deceleration:" + std::to_string(deceleration));
    FillStamina();
    Bind();
}

void PlayerController::Bind() {
    if (!view_) return;
    auto on = [this](const char* call, auto fn) {
        view_->OnCall(call, [fn](const NetArgs& args, int) { fn(args); });
    };
    on("SetPlayerColor", [this](const NetArgs&) { SetPlayerColor(); });
    on("SetNormalTextureMessage", [this](const NetArgs&) { SetNormalTextureMessage(); });
    on("SetColor", [this](const NetArgs& a) { SetColor(Arg<std::string>(a, "")); });
    on("SyncPlayerWinCount",
       [this](const NetArgs& a) { SyncPlayerWinCount(Arg<std::int32_t>(a, 0)); });
    on("SyncPlayerWinCountTrigger", [this](const NetArgs&) { SyncPlayerWinCountTrigger(); });
    on("SyncPlayerInfoDataSt",
       [this](const NetArgs& a) { SyncPlayerInfoDataSt(Arg<std::string>(a, "")); });
    on("SyncPlayerInfoDataStTrigger", [this](const NetArgs&) { SyncPlayerInfoDataStTrigger(); });
    on("SyncRaceTime", [this](const NetArgs& a) { SyncRaceTime(Arg<float>(a, 0)); });
    on("SyncResult", [this](const NetArgs& a) { SyncResult(Arg<std::int32_t>(a, 0)); });
    on("SyncGoalflag", [this](const NetArgs&) { SyncGoalflag(); });
    on("SyncFlagGoalAfterWait", [this](const NetArgs&) { SyncFlagGoalAfterWait(); });
    on("LeaveRoom", [this](const NetArgs&) { LeaveRoom(); });
    on("SyncPlayerParameterTrigger", [this](const NetArgs&) { SyncPlayerParameterTrigger(); });
    on("SyncPlayerParameter", [](const NetArgs&) {});  // for the room server's bots
    // The owner writes its whole frame table; the others replace theirs with what arrives.
    view_->SetStream([this](engine::NetStream& s) {
        if (s.isWriting()) {
            s.Write(dicFrameCountPosX);
            return;
        }
        if (auto v = s.Read())
            if (auto* table = std::get_if<engine::NetFrameTable>(&*v)) dicFrameCountPosX = *table;
    });
}

void PlayerController::Start() {
    myTransform = &transform();
    if (!flagSetColorAndTexture) {
        flagSetColorAndTexture = true;
        Send("SetPlayerColor");
    }
    // Each copy asks as it starts, so a game that joined late still gets the owner's current
    // values.
    Send("SyncPlayerWinCountTrigger");
    Send("SyncPlayerInfoDataStTrigger");
    // Registration waits until Start because the room controller sorts by netViewID and places
    // bots by isBot, both set in Awake.
    if (roomController) roomController->SetPlayerController(this);
}

void PlayerController::Send(const char* call, NetArgs args) {
    if (view_) view_->Call(call, engine::CallTarget::All, std::move(args));
}

void PlayerController::RaceStart() {
    if (!isControllable) return;
    startFlag = true;
    mySpeed = 1.3f * static_cast<float>(minSpeed) + startValue;
    isStarted = true;
    startTime = Now();
}

// An acceleration of 4 adds 4 / 5 + 0.2 = 1 to the speed. Taps change nothing here until isStarted
// is set.
void PlayerController::ButtonTapSuccese() {
    if (isStarted) mySpeed += acceleration / 5.0f + 0.2f;
}

void PlayerController::ButtonTapMiss() {
    if (isStarted) mySpeed -= 0.5f;
}

// For a bot every game can see the crossing in the replay, so this test lets just the master
// announce it instead of all games at once.
bool PlayerController::JudgesFinish() const {
    return isControllable || (isBot && world().network().isMasterClient());
}

void PlayerController::FixedUpdate() {
    const float df = world().time().fixedDeltaTime;
    if (!isControllable) {
        // A bot's coasting after its finish, counted where its finish was announced.
        if (!goalFlag || stopflag || !JudgesFinish()) return;
        // flagGoalAfterWait is raised by the call's own handler, so the call is repeated each step
        // until it comes back.
        if (goalAfterTime > online::kGoalAfterWaitSec && !flagGoalAfterWait)
            Send("SyncFlagGoalAfterWait");
        goalAfterTime += df;
        return;
    }
    // No frame is recorded before the start, which also holds back the shared replay: it needs the
    // next frame from each runner in the room's list.
    if (!startFlag) return;
    if (!goalFlag) {
        CalculateHp(df);
        RunnerModel::CalculateMySpeed(df, pis ? pis->combo : 0);
        Animate();
        RecordFrame();
    } else if (!stopflag) {
        // Frames go on after the goal because one missing key would stall the replay for the
        // runners still racing.
        Animate();
        RecordFrame();  // coasting at the finishing speed
        if (goalAfterTime > online::kGoalAfterWaitSec && !flagGoalAfterWait)
            Send("SyncFlagGoalAfterWait");
        goalAfterTime += df;
    }
}

void PlayerController::Animate() {
    if (!myAnimator) return;
    myAnimator->SetFloat("Speed", mySpeed);
    myAnimator->SetFloat("Hp", myHp);
    // A speed of 8 plays the animation at 1.0; standing still leaves 0.2.
    myAnimator->speed = mySpeed / 10.0f + 0.2f;
}

void PlayerController::RecordFrame() {
    if (dicFrameCountPosX.count(fixedFrameCount)) return;
    // The value is a distance, not a position: speed 10 in a 0.02 s step stores 0.2. Keys rise by
    // one, the order in which the replay asks for them.
    dicFrameCountPosX[fixedFrameCount] = mySpeed * world().time().fixedDeltaTime;
    fixedFrameCount += 1;
}

void PlayerController::PlayerSetFrameCountPosition(int f) {
    if (stopflag) return;
    // Dropping the frame that falls out of the kept range stops the table, which is streamed
    // whole, from growing through the race.
    dicFrameCountPosX.erase(f - online::kFrameKeepBehind);
    auto it = dicFrameCountPosX.find(f);
    if (it == dicFrameCountPosX.end()) {
        Log(std::to_string(f) + " Key is Not Found ");
        return;
    }
    engine::Vec3 p = transform().position();
    p.x += it->second;
    transform().SetPosition(p);
    // Race time counts applied frames rather than clock time, so a stalled replay adds nothing:
    // 500 frames of 0.02 s make 10 s.
    if (!goalFlag && JudgesFinish()) raceTime += world().time().fixedDeltaTime;
}

void PlayerController::Goal(int n) {
    // The first crossing counts; goalFlag is set below at once, so a second call is ignored before
    // the network answers.
    if (goalFlag || !JudgesFinish()) return;
    resultNum = n;
    goalFlag = true;
    // Time and place go out ahead of the flag, so a game that handles the calls in order has both
    // when the runner counts as finished.
    Send("SyncRaceTime", {raceTime});
    Send("SyncResult", {std::int32_t{resultNum}});
    Send("SyncGoalflag");
    Log("Goal rank:" + std::to_string(resultNum) + " time:" + std::to_string(raceTime));
    if (roomController && isControllable) roomController->OnLocalRunnerGoal();
}

void PlayerController::ChangeResult(int n) {
    resultNum = n;
    Send("SyncResult", {std::int32_t{n}});
}

void PlayerController::KickCharacter() {
    Send("LeaveRoom");
}

void PlayerController::Stop() {
    stopflag = true;
    mySpeed = 0;
}

void PlayerController::CharaResultAnim() {
    mySpeed = 0;
    // The pose follows resultNum, so the place must be settled before this is called.
    PlayResultPose(myAnimator, resultNum, IdlePose::Trigger);
}

void PlayerController::SetPlayerColor() {
    if (!isControllable) return;
    // Characters 8 and up reuse models 0 to 7 with a colour entry. The entry comes from the
    // owner's profile, so the string itself is sent for the other games to apply.
    if (characterNum < 8) {
        Send("SetNormalTextureMessage");
    } else {
        const std::string entry =
            DataManager::Instance ? DataManager::Instance->GetColorDataString(characterNum) : "";
        Send("SetColor", {entry});
    }
}

void PlayerController::SetNormalTextureMessage() {
    gameObject().BroadcastMessage("SetNormalTexture");
}

void PlayerController::SetColor(const std::string& colorData) {
    appearance::ApplyEntry(gameObject(), colorData);
}

void PlayerController::SyncPlayerWinCountTrigger() {
    if (!isControllable) return;
    const int wins = DataManager::Instance ? DataManager::Instance->GetNetVSWinCount() : 0;
    Send("SyncPlayerWinCount", {std::int32_t{wins}});
}

void PlayerController::SyncPlayerParameterTrigger() {
    if (!isControllable || !DataManager::Instance) return;
    const DataManager& dm = *DataManager::Instance;
    // The four values travel by position: maximum speed, acceleration, brake, HP. Without a
    // profile nothing is sent, rather than zeros.
    NetArgs stats;
    for (ParameterType t :
         {ParameterType::MaxSpeed, ParameterType::Accele, ParameterType::Brake, ParameterType::HP})
        stats.emplace_back(std::int32_t{dm.GetCharaParameter(characterNum, t)});
    Send("SyncPlayerParameter", std::move(stats));
}

void PlayerController::SyncPlayerWinCount(int count) {
    winCount = count;
    Log("SyncPlayerWinCount:" + std::to_string(count));
    if (roomController) roomController->SetPlayerInfoText();
}

void PlayerController::SyncPlayerInfoDataStTrigger() {
    if (!isControllable) return;
    infoDataSt = std::to_string(world().random().Range(1000, 9999));
    Send("SyncPlayerInfoDataSt", {infoDataSt});
}

void PlayerController::SyncPlayerInfoDataSt(const std::string& st) {
    infoDataSt = st;
    Log("SyncPlayerInfoDataSt:" + st);
    if (roomController) roomController->SetPlayerInfoText();
}

void PlayerController::SyncRaceTime(float t) {
    raceTime = t;
}

void PlayerController::SyncResult(int r) {
    resultNum = r;
}

void PlayerController::SyncGoalflag() {
    goalFlag = true;
}

void PlayerController::SyncFlagGoalAfterWait() {
    Log("SyncFlagGoalAfterWait");
    flagGoalAfterWait = true;
}

void PlayerController::LeaveRoom() {
    // Removed from the list first, so the room's frame and end checks stop waiting for this
    // runner.
    if (roomController) roomController->RemovePlayerController(this);
    if (isControllable && roomController) roomController->OnClickLeaveRoom();
}

void PlayerController::OnDestroy() {
    // The object goes when its owner leaves the room: the race goes on without it.
    if (roomController) roomController->RemovePlayerController(this);
    roomController = nullptr;
}
