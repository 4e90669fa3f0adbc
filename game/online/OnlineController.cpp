/*
 * Turns the room client's events into plain state, matchingState and connectFailed, which
 * LobbyController polls each frame. Requests set MatchingNow and return at once; the answer
 * arrives later through a handler registered in Awake.
 */
#include "game/online/OnlineController.h"

#include <algorithm>

#include "engine/Network.h"
#include "engine/World.h"

void OnlineController::Awake() {
    engine::RoomClient& net = world().network();
    // Only the room's creator loads the room scene explicitly, in the roomCreated handler; those
    // who join depend on this scene syncing.
    net.SetAutomaticallySyncScene(true);
    engine::RoomEvents& ev = net.events;
    // The order is fixed: OnDestroy pairs each id with its event by position. A new handler needs
    // a matching Remove there and a new count in its size check.
    subscriptions_ = {
        ev.roomJoined.Add([this] { matchingState = MatchingState::Success; }),
        ev.roomCreated.Add([this] { world().network().LoadScene(gameSceneName); }),
        ev.createRoomFailed.Add(
            [this](int, const std::string&) { matchingState = MatchingState::Failed; }),
        ev.joinRandomFailed.Add(
            [this](int, const std::string&) { matchingState = MatchingState::Failed; }),
        ev.joinRoomFailed.Add([this](int, const std::string& m) { Log("OnJoinRoomFailed " + m); }),
        ev.disconnected.Add([this](int) { connectFailed = true; }),
        ev.connectFailed.Add([this](int cause) {
            disconnectCause = cause;
            connectFailed = true;
            if (cause == kMaxConcurrentUsers) Log("Max CCU Error !");
        }),
    };
    const engine::NetState s = net.state();
    // Coming back from a room, the connection may still be up, and then it is kept.
    if (s == engine::NetState::Idle || s == engine::NetState::Disconnected) Connect();
    if (net.playerName().empty())
        net.SetPlayerName("Guest" + std::to_string(world().random().Range(1, 9999)));
}

void OnlineController::OnDestroy() {
    // Guards the indexing below: the list is empty if Awake never ran.
    if (subscriptions_.size() != 7) return;
    engine::RoomEvents& ev = world().network().events;
    ev.roomJoined.Remove(subscriptions_[0]);
    ev.roomCreated.Remove(subscriptions_[1]);
    ev.createRoomFailed.Remove(subscriptions_[2]);
    ev.joinRandomFailed.Remove(subscriptions_[3]);
    ev.joinRoomFailed.Remove(subscriptions_[4]);
    ev.disconnected.Remove(subscriptions_[5]);
    ev.connectFailed.Remove(subscriptions_[6]);
    subscriptions_.clear();
}

void OnlineController::Connect() {
    engine::RoomSettings settings;
    // An empty address leaves the default from RoomSettings in place.
    if (!serverAddress.empty()) settings.serverAddress = serverAddress;
    world().network().Connect(settings, gameVersionStr);
}

void OnlineController::JoinRandomRoom() {
    // Set before the request, so that an answer arriving during the call is not overwritten. The
    // same order is used in CreateRandomRoom.
    matchingState = MatchingState::MatchingNow;
    if (!world().network().JoinRandomRoom()) matchingState = MatchingState::Failed;
}

void OnlineController::CreateRandomRoom() {
    matchingState = MatchingState::MatchingNow;
    engine::RoomOptions o;
    // Keeps the room between 2 and 4 players whatever maxPlayers says: 1 becomes 2, and 8 becomes
    // 4.
    o.maxPlayers = std::clamp<int>(maxPlayers, 2, 4);
    o.isVisible = true;
    o.isOpen = true;
    if (!world().network().CreateRoom(o)) matchingState = MatchingState::Failed;
}

void OnlineController::SetPlayerName(const std::string& name) {
    world().network().SetPlayerName(name);
}

void OnlineController::connectingTryAgain() {
    if (!connectFailed) return;
    // Cleared before connecting, so that a failure reported during Connect is not lost.
    connectFailed = false;
    Connect();
}

void OnlineController::LateUpdate() {
    const engine::RoomClient& net = world().network();
    if (!net.connected() && !net.connecting())
        Log("connection " + std::string(engine::NetStateName(net.state())) + " " +
            net.serverAddress());
}
