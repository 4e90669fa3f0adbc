/*
 * Takes a client from connecting through matchmaking into a room. A request checks the state,
 * moves it on and sends a message; the answer comes in through Poll, which runs the deferred
 * callbacks, moves the transport's events into a backlog, handles them one by one and then writes
 * the streams. Handle deals with the connection itself and passes decoded messages to
 * HandleMessage, which updates the local room before it raises events. Handlers may call back into
 * the client, so much of the order here, and many of the copies, are there to survive that.
 * Connection timeouts are noticed only in Poll.
 */
#include "engine/net/RoomClientImpl.h"

#include <algorithm>

#include "engine/net/Address.h"

namespace engine {

using namespace roomproto;

std::string_view NetStateName(NetState s) {
    switch (s) {
        case NetState::Idle:
            return "Idle";
        case NetState::Connecting:
            return "Connecting";
        case NetState::ConnectedToMaster:
            return "ConnectedToMaster";
        case NetState::Joining:
            return "Joining";
        case NetState::Joined:
            return "Joined";
        case NetState::Leaving:
            return "Leaving";
        case NetState::Disconnecting:
            return "Disconnecting";
        case NetState::Disconnected:
            return "Disconnected";
    }
    return "?";
}

// The empty factory gives Connect no transport, so it returns false and reports CannotReachServer
// at the next Poll. LoadScene still works, since it needs no room.
std::unique_ptr<RoomClient> MakeOfflineRoomClient() {
    return std::make_unique<RoomClientImpl>(TransportFactory{});
}

RoomClientImpl::RoomClientImpl(TransportFactory makeTransport)
    : makeTransport_(std::move(makeTransport)) {}

// Closes the connection without raising events; callbacks still deferred are dropped with the
// object.
RoomClientImpl::~RoomClientImpl() {
    if (transport_) transport_->Disconnect();
}

template <class M>
void RoomClientImpl::Send(MsgType type, const M& m) {
    // Handlers can disconnect in the middle of other work, which resets the transport; what is
    // sent after that is dropped here. So is a message that Encode refuses, and the caller is not
    // told of either.
    if (!transport_) return;
    auto bytes = Encode(type, m);
    if (bytes.empty()) return;
    transport_->Send(FindRow(static_cast<std::uint8_t>(type))->channel, std::move(bytes));
}

// ---- connection

bool RoomClientImpl::Connect(const RoomSettings& settings, std::string_view gameVersion) {
    // Disconnecting is refused too: after Disconnect, a Connect succeeds only once a Poll has run
    // the deferred Lost.
    if (state_ != NetState::Idle && state_ != NetState::Disconnected) return false;
    settings_ = settings;
    // Cut to the length that the Hello's reader accepts, as a longer string would make the whole
    // packet fail to decode.
    gameVersion_ = std::string(gameVersion.substr(0, kMaxGameVersion));
    backlog_.clear();
    transport_ = makeTransport_ ? makeTransport_() : nullptr;
    state_ = NetState::Connecting;
    connectStarted_ = -1;  // the attempt's clock starts at the next Poll
    if (!transport_ || !transport_->Connect(settings.serverAddress, settings.connectTimeoutSec)) {
        // A transport that refuses the address gives BadAddress; no transport at all gives
        // CannotReachServer.
        const int cause = transport_ ? NetCause::BadAddress : NetCause::CannotReachServer;
        transport_.reset();
        state_ = NetState::Disconnected;
        // Raised at the next Poll, so that the caller has its return value before a handler runs.
        deferred_.push_back([this, cause] { events.connectFailed.Raise(cause); });
        return false;
    }
    return true;
}

void RoomClientImpl::Disconnect() {
    if (!transport_ || state_ == NetState::Disconnected || state_ == NetState::Idle) return;
    if (state_ == NetState::Disconnecting) return;
    // The goodbye goes out now and the connection is closed at once, so that the next Connect
    // (say, on coming back to the lobby) never waits for a server that may not answer.
    state_ = NetState::Disconnecting;
    ClearRoom();
    backlog_.clear();
    transport_->Disconnect();
    // Whatever the transport had still queued goes with it, so no Disconnected event will come
    // from it. The deferred call below reports the end of the connection in its place.
    transport_.reset();
    deferred_.push_back([this] {
        if (state_ == NetState::Disconnecting) Lost(NetCause::ClientDisconnect);
    });
}

void RoomClientImpl::SetPlayerName(std::string name) {
    // Counted in bytes. The name travels in the Hello, so one set after that reaches a server with
    // the next connection.
    if (name.size() > kMaxPlayerName) name.resize(kMaxPlayerName);
    name_ = std::move(name);
}

// The one way into Disconnected after a connection was begun. The old state and the hop flag are
// read first because they choose the event: a first connection that never came up raises
// connectFailed, while a hop that fails raises disconnected, as the player had been connected
// before it.
void RoomClientImpl::Lost(int cause) {
    const NetState was = state_;
    const bool hopping = hopping_;
    hopping_ = false;
    state_ = NetState::Disconnected;
    ClearRoom();
    backlog_.clear();
    // All is reset before the events are raised, so a handler may call Connect at once and its new
    // transport is not thrown away here.
    transport_.reset();
    if (was == NetState::Connecting && !hopping) {
        events.connectFailed.Raise(cause);
        if (cause == NetCause::MaxConcurrentUsers) events.maxUsersReached.Raise();
    } else {
        events.disconnected.Raise(cause);
    }
}

// Forgets the room and restarts the view numbers. It raises no objectDestroyed for the objects it
// drops, so users must take the end of the room itself as the sign.
void RoomClientImpl::ClearRoom() {
    inRoom_ = false;
    room_ = {};
    actor_ = 0;
    nextView_ = 1;
    objects_.clear();
    // Handlers of the room's own views stay: their scene objects outlive a room change.
    std::erase_if(streamHandlers_, [](const auto& kv) { return kv.first >= kViewsPerActor; });
}

// ---- matchmaking

bool RoomClientImpl::Hop(const std::string& address) {
    std::string host;
    int port = 0;
    if (!ParseHostPort(address, &host, &port) || port <= 0 || !makeTransport_) return false;
    auto next = makeTransport_();
    // The new transport must accept the address before the old one is let go. On any failure up to
    // here the present connection is untouched, and the caller can fall back to it.
    if (!next || !next->Connect(address, settings_.connectTimeoutSec)) return false;
    // Goodbye to this server; what it still had queued for us no longer matters.
    transport_->Disconnect();
    transport_ = std::move(next);
    backlog_.clear();
    // The two flags end at different times: hopping_ is cleared by the new server's Welcome or by
    // Lost, while hopped_ lasts until the next JoinRandomRoom and so refuses a second redirect in
    // the same join.
    hopped_ = true;
    hopping_ = true;
    state_ = NetState::Connecting;
    // The new server gets a full timeout of its own, counted from the Poll that first sees the
    // mark.
    connectStarted_ = -1;
    return true;
}

bool RoomClientImpl::JoinRandomRoom() {
    if (state_ != NetState::ConnectedToMaster) return false;
    state_ = NetState::Joining;
    // Each random join may be redirected once, so the mark of an earlier hop is cleared here.
    hopped_ = false;
    Send(MsgType::JoinRandom, JoinRandom{});
    return true;
}

bool RoomClientImpl::CreateRoom(const RoomOptions& options) {
    if (state_ != NetState::ConnectedToMaster) return false;
    state_ = NetState::Joining;
    // The qualifier is needed: inside this class the bare name CreateRoom means the method.
    roomproto::CreateRoom msg;
    // Clamped because the field is one byte: 300 is sent as 255 and -1 as 0, where a bare cast
    // would turn 300 into 44.
    msg.maxPlayers = static_cast<std::uint8_t>(std::clamp(options.maxPlayers, 0, 255));
    msg.flags = static_cast<std::uint8_t>((options.isVisible ? kFlagVisible : 0) |
                                          (options.isOpen ? kFlagOpen : 0));
    Send(MsgType::CreateRoom, msg);
    return true;
}

bool RoomClientImpl::LeaveRoom() {
    if (state_ != NetState::Joined) return false;
    // The room stays readable until RoomLeft arrives, and its messages are still handled.
    // CreateObject, Call and the streams stop at once, since they ask for Joined.
    state_ = NetState::Leaving;
    Send(MsgType::LeaveRoom, roomproto::LeaveRoom{});
    return true;
}

bool RoomClientImpl::LoadScene(std::string_view name) {
    // Outside a room this is a plain local load. Inside one, the master client alone may change
    // the scene; its message goes out before its own loader runs, whether or not automatic syncing
    // is on.
    if (inRoom_) {
        if (!isMasterClient()) return false;
        room_.scene = std::string(name.substr(0, kMaxSceneName));
        Send(MsgType::LoadScene, roomproto::LoadScene{room_.scene});
    }
    if (sceneLoader_) sceneLoader_(std::string(name));
    return true;
}

bool RoomClientImpl::SetRoomFlags(bool isOpen, bool isVisible) {
    // Also refuses when there is no room, because isMasterClient is false then. The local copy
    // changes at once, without waiting for word from the server.
    if (!isMasterClient()) return false;
    room_.isOpen = isOpen;
    room_.isVisible = isVisible;
    Send(MsgType::SetRoomFlags, roomproto::SetRoomFlags{static_cast<std::uint8_t>(
                                    (isVisible ? kFlagVisible : 0) | (isOpen ? kFlagOpen : 0))});
    return true;
}

// ---- objects, calls, streams

std::optional<NetObject> RoomClientImpl::CreateObject(std::string_view templateName, Vec3 position,
                                                      Quat rotation,
                                                      std::vector<std::string> openCalls) {
    // nextView_ starts at 1 in each room and is not given back, so one actor can create
    // kViewsPerActor - 1 objects per stay. One more would run into the next actor's numbers.
    if (state_ != NetState::Joined || nextView_ >= kViewsPerActor) return std::nullopt;
    // Too long is refused here, not cut. The Writer would shorten the name or the list without
    // notice, and the other players would then hold a different object from ours.
    if (templateName.size() > kMaxTemplateName || openCalls.size() > kMaxOpenCalls)
        return std::nullopt;
    NetObject o;
    // The actor number is the upper part of the id, so clients can number their objects without
    // asking the server. If kViewsPerActor were 1000, the second object of actor 3 would be 3 *
    // 1000 + 2 = 3002.
    o.viewId = actor_ * kViewsPerActor + nextView_++;
    o.ownerActor = actor_;
    o.templateName = std::string(templateName);
    o.position = position;
    o.rotation = rotation;
    o.openCalls = std::move(openCalls);
    o.isMine = true;
    ObjectInfo info{o.viewId,   actor_,     o.templateName, position.x, position.y, position.z,
                    rotation.x, rotation.y, rotation.z,     rotation.w, o.openCalls};
    Send(MsgType::CreateObject, roomproto::CreateObject{info});
    // The object exists here before the server has heard of it. Should an ObjectCreated for the
    // same view come back, HandleMessage ignores it.
    auto& stored = objects_[o.viewId] = o;
    events.objectCreated.Raise(stored);
    // Returns the local copy, because a handler that disconnected has emptied objects_ and the
    // stored one with it.
    return o;
}

const NetObject* RoomClientImpl::FindObject(int viewId) const {
    auto it = objects_.find(viewId);
    return it == objects_.end() ? nullptr : &it->second;
}

void RoomClientImpl::Call(int viewId, std::string_view name, CallTarget target, NetArgs args) {
    if (state_ != NetState::Joined || name.size() > kMaxCallName) return;
    // With All, everyone sends and also raises the call locally at once. With the other target the
    // call is meant for the master: the master raises it and sends nothing, while any other client
    // sends it and raises nothing.
    const bool toSelf = target == CallTarget::All || isMasterClient();
    const bool toOthers = target == CallTarget::All || !isMasterClient();
    if (toOthers) {
        CallMsg msg{viewId, actor_, target, std::string(name), EncodeValues(args)};
        Send(MsgType::Call, msg);
    }
    if (toSelf) events.callReceived.Raise(viewId, std::string(name), args, actor_);
}

void RoomClientImpl::SetStreamHandler(int viewId, std::function<void(NetStream&)> handler) {
    if (handler)
        streamHandlers_[viewId] = std::move(handler);
    else
        streamHandlers_.erase(viewId);
}

// Gives each view one writer: the master client for the room's own views, the owner for created
// objects. WriteStreams uses it to choose what to send and StreamRelay to ignore what others send
// for our views. An unknown object is not ours.
bool RoomClientImpl::SpeaksFor(int viewId) const {
    if (viewId < kViewsPerActor) return isMasterClient();
    auto it = objects_.find(viewId);
    return it != objects_.end() && it->second.isMine;
}

void RoomClientImpl::WriteStreams(double now) {
    if (state_ != NetState::Joined || settings_.serializationRate <= 0) return;
    // A rate of 10 gives a gap of 0.1 s, so a Poll 0.05 s after the last write sends nothing. The
    // gap counts from the actual write, so a late Poll does not lead to a burst that catches up.
    if (now - lastWrite_ < 1.0 / settings_.serializationRate) return;
    lastWrite_ = now;
    // A handler may change the handler table; work from the ids of this moment.
    std::vector<int> views;
    for (auto& [id, fn] : streamHandlers_)
        if (SpeaksFor(id)) views.push_back(id);
    for (int id : views) {
        // Looked up again, since a handler that ran earlier in this loop may have removed this
        // one.
        auto it = streamHandlers_.find(id);
        if (it == streamHandlers_.end()) continue;
        NetStream w(true);
        // Runs a copy: a handler that replaces or removes itself would otherwise destroy the
        // function while it is running.
        auto fn = it->second;
        fn(w);
        // A handler with nothing to say writes nothing, and no message goes out for it.
        if (w.values().empty()) continue;
        Send(MsgType::Stream, StreamMsg{id, actor_, EncodeValues(w.values())});
    }
    // A stream handler may have disconnected, which leaves no transport to flush.
    if (transport_) transport_->Flush();
}

// ---- delivery

void RoomClientImpl::Poll(double nowSeconds) {
    now_ = nowSeconds;
    // Taken out of the member first, so a callback that defers another one does not change the
    // list being walked; the new one waits for the next Poll. The clear makes sure of an empty
    // list, as a moved-from vector need not be one.
    auto deferred = std::move(deferred_);
    deferred_.clear();
    for (auto& fn : deferred) fn();

    if (transport_) {
        incoming_.clear();
        transport_->Service(incoming_);
        // Added behind what an earlier Poll left over, which keeps the events in the order they
        // came.
        for (auto& e : incoming_) backlog_.push_back(std::move(e));
    }
    while (!backlog_.empty()) {
        // Moved out and popped before it is handled, because Handle may empty the backlog through
        // Lost, Disconnect or Hop.
        TransportEvent e = std::move(backlog_.front());
        backlog_.pop_front();
        if (!Handle(e)) break;
    }
    // The time between Connect and this Poll does not count. With a timeout of 5, an attempt first
    // seen at 100 is given up by the first Poll later than 105.
    if (state_ == NetState::Connecting && connectStarted_ < 0) connectStarted_ = nowSeconds;
    if (state_ == NetState::Connecting && transport_ &&
        nowSeconds - connectStarted_ > settings_.connectTimeoutSec) {
        Lost(NetCause::CannotReachServer);
    }
    WriteStreams(nowSeconds);
}

// Events that change the connection end delivery with false, because Lost has cleared the backlog
// and a handler may already have begun a new connection.
bool RoomClientImpl::Handle(TransportEvent& e) {
    switch (e.kind) {
        case TransportEvent::Kind::Connected:
            // The transport being up is not enough: the state stays Connecting until the Welcome,
            // so the timeout covers the server's answer too. After a hop the same Hello goes to
            // the new server.
            if (state_ == NetState::Connecting) Send(MsgType::Hello, Hello{gameVersion_, name_});
            return true;
        case TransportEvent::Kind::Disconnected: {
            if (state_ == NetState::Disconnecting) {
                Lost(NetCause::ClientDisconnect);
                return false;
            }
            int cause = static_cast<int>(e.cause);
            // A cause of 0 means that none was given, so one is worked out: while Connecting it is
            // CannotReachServer, later ServerTimeout or ServerClosed by the timedOut flag. Any
            // other number is passed on as it is.
            if (cause == 0)
                cause = state_ == NetState::Connecting ? NetCause::CannotReachServer
                        : e.timedOut                   ? NetCause::ServerTimeout
                                                       : NetCause::ServerClosed;
            Lost(cause);
            return false;
        }
        case TransportEvent::Kind::Received:
            break;
    }
    auto d = Decode(e.bytes);
    if (!d) return true;  // a server of another build; nothing to act on
    return HandleMessage(*d);
}

// Works in two steps. The first switch takes the messages that move the state machine and ignores
// those that do not fit the present state, such as a late answer; the second takes those that need
// a room. False leaves the rest of the backlog for the next Poll.
bool RoomClientImpl::HandleMessage(const Decoded& d) {
    if (state_ == NetState::Disconnecting || state_ == NetState::Disconnected) return true;
    switch (d.type) {
        case MsgType::Welcome:
            if (state_ != NetState::Connecting) return true;
            playersOnline_ = static_cast<int>(std::get<Welcome>(d.message).playersOnline);
            if (hopping_) {
                // Arrived at the server with the open room: the random join goes on there.
                hopping_ = false;
                // The application never sees ConnectedToMaster during a hop; for it the join it
                // asked for is still going on.
                state_ = NetState::Joining;
                Send(MsgType::JoinRandom, JoinRandom{});
                return true;
            }
            state_ = NetState::ConnectedToMaster;
            events.connectedToMaster.Raise();
            return true;
        case MsgType::Online:
            playersOnline_ = static_cast<int>(std::get<Online>(d.message).playersOnline);
            return true;
        case MsgType::Redirect: {
            if (state_ != NetState::Joining) return true;
            // False after a successful hop, since the backlog now belongs to a connection that is
            // just starting; its first events are collected by the next Poll.
            if (!hopped_ && Hop(std::get<Redirect>(d.message).address)) return false;
            // A second hop, or an address we cannot use: as if no room were open.
            state_ = NetState::ConnectedToMaster;
            events.joinRandomFailed.Raise(RoomError::NoMatchFound, "no open room");
            return true;
        }
        case MsgType::RoomFailed: {
            if (state_ != NetState::Joining) return true;
            auto& f = std::get<RoomFailed>(d.message);
            // Set before the event, so that the handler can try another join or create a room
            // straight away.
            state_ = NetState::ConnectedToMaster;
            const int code = f.error;
            const std::string text = code == RoomError::NoMatchFound     ? "no open room"
                                     : code == RoomError::InvalidOptions ? "invalid room options"
                                     : code == RoomError::ServerFull     ? "the server is full"
                                                                         : "not allowed";
            if (f.request == Request::Random)
                events.joinRandomFailed.Raise(code, text);
            else if (f.request == Request::Create)
                events.createRoomFailed.Raise(code, text);
            else
                events.joinRoomFailed.Raise(code, text);
            return true;
        }
        case MsgType::Joined: {
            if (state_ != NetState::Joining) return true;
            auto& j = std::get<Joined>(d.message);
            // State, actor and room are all filled in before the first event, so a handler can
            // read the room or create objects. Views are numbered from 1 again, under the new
            // actor number.
            state_ = NetState::Joined;
            inRoom_ = true;
            actor_ = j.actor;
            nextView_ = 1;
            objects_.clear();
            room_ = {};
            room_.id = j.roomId;
            room_.maxPlayers = j.maxPlayers;
            room_.isVisible = (j.flags & kFlagVisible) != 0;
            room_.isOpen = (j.flags & kFlagOpen) != 0;
            room_.masterActor = j.master;
            room_.scene = j.scene;
            for (auto& p : j.players) room_.players.push_back({p.actor, p.name, p.isBot});
            if (j.created) events.roomCreated.Raise();
            if (state_ != NetState::Joined) return false;  // a handler left or disconnected
            events.roomJoined.Raise();
            // The client that created the room is left out, as is a room with no scene yet. The
            // remaining events stay in the backlog and are delivered from the next Poll on.
            if (syncScene_ && !j.created && !room_.scene.empty() && sceneLoader_) {
                sceneLoader_(room_.scene);
                return false;  // the room's objects arrive once the scene is there
            }
            return true;
        }
        case MsgType::RoomLeft:
            // Joined is accepted as well, so a server can take a client out of its room unasked.
            if (state_ != NetState::Leaving && state_ != NetState::Joined) return true;
            ClearRoom();
            state_ = NetState::ConnectedToMaster;
            events.roomLeft.Raise();
            // A roomLeft handler may have started another join or disconnected; connectedToMaster
            // would then be untrue.
            if (state_ == NetState::ConnectedToMaster) events.connectedToMaster.Raise();
            return true;
        default:
            break;
    }
    if (!inRoom_) return true;  // the rest belongs to a room
    switch (d.type) {
        case MsgType::PlayerEntered: {
            auto& p = std::get<PlayerEntered>(d.message).player;
            room_.players.push_back({p.actor, p.name, p.isBot});
            events.playerEntered.Raise(room_.players.back());
            return true;
        }
        case MsgType::PlayerLeft: {
            const int actor = std::get<PlayerLeft>(d.message).actor;
            auto it = std::find_if(room_.players.begin(), room_.players.end(),
                                   [&](const NetPlayer& p) { return p.actorNumber == actor; });
            if (it == room_.players.end()) return true;
            // Copied, because the event needs the player after the entry is erased.
            NetPlayer gone = *it;
            room_.players.erase(it);
            // The objects are copied out first, so handlers can change objects_ while the events
            // run. Each is already gone from the tables when its event is raised, and all of them
            // go before playerLeft.
            std::vector<NetObject> dead;
            for (auto& [id, o] : objects_)
                if (o.ownerActor == actor) dead.push_back(o);
            for (auto& o : dead) {
                objects_.erase(o.viewId);
                streamHandlers_.erase(o.viewId);
                events.objectDestroyed.Raise(o);
            }
            events.playerLeft.Raise(gone);
            return true;
        }
        case MsgType::MasterChanged: {
            room_.masterActor = std::get<MasterChanged>(d.message).actor;
            // If the new master is not in the player list, the event still carries the actor
            // number, with an empty name.
            NetPlayer m{room_.masterActor, ""};
            for (auto& p : room_.players)
                if (p.actorNumber == m.actorNumber) m = p;
            events.masterChanged.Raise(m);
            return true;
        }
        case MsgType::RoomFlags: {
            const std::uint8_t f = std::get<RoomFlags>(d.message).flags;
            room_.isVisible = (f & kFlagVisible) != 0;
            room_.isOpen = (f & kFlagOpen) != 0;
            return true;
        }
        case MsgType::SceneChanged:
            room_.scene = std::get<SceneChanged>(d.message).scene;
            if (syncScene_ && sceneLoader_) {
                sceneLoader_(room_.scene);
                return false;
            }
            return true;
        case MsgType::ObjectCreated: {
            auto& i = std::get<ObjectCreated>(d.message).object;
            // The first one wins: a repeat, or an echo of an object we created, neither replaces
            // it nor raises a second event.
            if (objects_.count(i.viewId)) return true;
            NetObject o{i.viewId,
                        i.owner,
                        i.templateName,
                        {i.px, i.py, i.pz},
                        {i.qx, i.qy, i.qz, i.qw},
                        i.openCalls,
                        i.owner == actor_};
            // std::move is a mere cast here, and the key is read before the assignment moves the
            // object's contents.
            auto& stored = objects_[o.viewId] = std::move(o);
            events.objectCreated.Raise(stored);
            return true;
        }
        case MsgType::CallRelay: {
            auto& c = std::get<CallMsg>(d.message);
            auto args = DecodeValues(c.args);
            // Arguments that do not decode drop the whole call; the handler never sees part of
            // them.
            if (!args) return true;
            events.callReceived.Raise(c.viewId, c.name, *args, c.sender);
            return true;
        }
        case MsgType::StreamRelay: {
            auto& s = std::get<StreamMsg>(d.message);
            auto it = streamHandlers_.find(s.viewId);
            // For a view we write ourselves, incoming data would overwrite the state we are the
            // source of.
            if (it == streamHandlers_.end() || SpeaksFor(s.viewId)) return true;
            auto values = DecodeValues(s.data);
            if (!values) return true;
            NetStream r(std::move(*values));
            // A copy, for the same reason as in WriteStreams: the handler may change its own
            // entry.
            auto fn = it->second;
            fn(r);
            return true;
        }
        default:
            return true;
    }
}

}  // namespace engine
