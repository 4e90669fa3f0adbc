/*
 * Runs the rooms of one server: it admits peers, matches them into rooms and relays their calls
 * and streams. A packet passes OnReceive, where decoding, the session's state and its rate are
 * checked, and then Handle, which leads to the handler for its type. Sessions and rooms refer to
 * each other by id, and joinable_ indexes the rooms open to a random join, so membership changes
 * go through Join and RemoveFromRoom. Tick does the timed work: late hellos, silent members, bots,
 * publishing and the online count. A refused message usually costs a strike, and enough strikes
 * remove the peer.
 */
#include "services/roomserver/RoomServer.h"

#include "services/roomserver/RoomRegistry.h"

#include <algorithm>
#include <random>

#include "engine/Network.h"
#include "services/roomserver/RoomBots.h"

namespace roomserver {

using namespace engine::roomproto;
using engine::CallTarget;
using engine::kViewsPerActor;
using engine::NetCause;
using engine::RoomError;

// What the server knows of one connected peer. It lives from OnConnect until OnDisconnect or Kick;
// roomId, actor, objects and streaming belong to the current room and are cleared by
// RemoveFromRoom.
struct RoomServer::Session {
    PeerId peer = 0;
    bool validated = false;
    double connectedAt = 0;
    std::string gameVersion;
    std::string name;
    std::uint32_t roomId = 0;  // 0 outside a room
    std::int32_t actor = 0;
    int objects = 0;
    // Counts up for the whole connection; changing rooms does not clear it.
    int strikes = 0;
    // Stops a second Kick if removal leads back to this session.
    bool kicked = false;
    double lastHeard = 0;
    bool streaming = false;  // its stream runs in its room
    // Token buckets of the rate limits.
    double msgTokens = 0;
    double byteTokens = 0;
    double lastRefill = 0;
};

// One room and what a newcomer must be told about it. Once its creator has joined, it exists only
// while it has a member: bots do not keep it alive.
struct RoomServer::Room {
    std::uint32_t id = 0;
    std::string gameVersion;
    std::uint8_t maxPlayers = 0;
    std::uint8_t flags = 0;
    std::string scene;
    // Numbers are not reused within a room, bots included, so a newcomer's view ids cannot clash
    // with those of someone who left.
    std::int32_t nextActor = 1;
    std::int32_t master = 0;
    std::vector<std::pair<std::int32_t, PeerId>> members;  // join order
    std::map<std::int32_t, ObjectInfo> objects;            // by view id
    std::vector<PlayerEntry> bots;                         // computer players, after the members
    // When the current lone wait began, in Tick's seconds; negative while no such wait is running.
    double aloneSince = -1;
};

// The bots speak to every player in their room.
class RoomServer::BotOut final : public RoomBots::Out {
  public:
    explicit BotOut(RoomServer& server) : server_(server) {}
    void BotCall(std::uint32_t room, const CallMsg& m) override {
        // Looked up by id for each call, so the bots hold no pointer to a room that may close.
        // Peer 0 excludes nobody here.
        if (auto it = server_.rooms_.find(room); it != server_.rooms_.end())
            server_.SendAll(server_.Others(*it->second, 0), MsgType::CallRelay, m);
    }
    void BotStream(std::uint32_t room, const StreamMsg& m) override {
        if (auto it = server_.rooms_.find(room); it != server_.rooms_.end())
            server_.SendAll(server_.Others(*it->second, 0), MsgType::StreamRelay, m);
    }

  private:
    RoomServer& server_;
};

// RoomBots keeps a reference to *botOut_, so the outlet has to be built before the bots and
// outlive them.
RoomServer::RoomServer(RoomServerSettings settings, PeerLink& link, LogFn log)
    : settings_(std::move(settings)),
      link_(link),
      log_(std::move(log)),
      botOut_(std::make_unique<BotOut>(*this)),
      bots_(std::make_unique<RoomBots>(*botOut_, std::random_device{}())) {}

// Defined here, where Session, Room, BotOut and RoomBots are complete types, as their owning
// pointers need in order to delete them.
RoomServer::~RoomServer() = default;

void RoomServer::Log(std::string_view line) {
    if (log_) log_(line);
}

template <class M>
void RoomServer::SendTo(PeerId peer, MsgType type, const M& m) {
    // The channel comes from the message type's protocol row, so callers do not choose one; a type
    // sent here must have a row.
    const auto bytes = Encode(type, m);
    link_.Send(peer, FindRow(static_cast<std::uint8_t>(type))->channel, bytes);
}

template <class M>
void RoomServer::SendAll(std::span<const PeerId> peers, MsgType type, const M& m) {
    if (peers.empty()) return;
    // Encoded once, with the same bytes going to every peer in the list.
    const auto bytes = Encode(type, m);
    link_.SendMany(peers, FindRow(static_cast<std::uint8_t>(type))->channel, bytes);
}

// Lists the members' peers except one. Callers pass 0 to get everybody, which relies on no peer
// having the id 0.
RoomServer::PeerList RoomServer::Others(const Room& r, PeerId except) const {
    PeerList out;
    for (auto& [actor, peer] : r.members)
        if (peer != except) out.push_back(peer);
    return out;
}

// ---- sessions

void RoomServer::OnConnect(PeerId peer, double now) {
    // A repeated connect keeps the existing session, with its room and strikes.
    if (sessions_.count(peer)) return;
    if (static_cast<int>(sessions_.size()) >= settings_.maxUsers) {
        ++stats_.maxUsersRefused;
        link_.Disconnect(peer, NetCause::MaxConcurrentUsers);
        return;
    }
    auto s = std::make_unique<Session>();
    s->peer = peer;
    s->connectedAt = now;
    s->lastRefill = now;
    // Both buckets start full at two seconds' worth, which leaves room for the burst of a joining
    // client.
    s->msgTokens = settings_.messagesPerSecond * 2;
    s->byteTokens = settings_.bytesPerSecond * 2;
    sessions_.emplace(peer, std::move(s));
}

void RoomServer::OnDisconnect(PeerId peer, double) {
    auto it = sessions_.find(peer);
    if (it == sessions_.end()) return;
    ++stats_.disconnects;
    // Done while the session still exists: Join looks up the session of every listed member and
    // counts on finding it.
    RemoveFromRoom(*it->second);
    if (it->second->validated) --validated_;
    sessions_.erase(it);
}

void RoomServer::DropSilentMembers(double now) {
    if (settings_.roomSilenceSec <= 0) return;
    // Gathered first and kicked afterwards, because Kick erases from sessions_ and would upset the
    // loop. Only members that have streamed in their room are judged, so a player who has not
    // begun to stream is not dropped for silence here.
    std::vector<Session*> silent;
    for (auto& [peer, s] : sessions_)
        if (s->roomId && s->streaming && now - s->lastHeard > settings_.roomSilenceSec)
            silent.push_back(s.get());
    for (Session* s : silent) Kick(*s, NetCause::ServerTimeout);
}

// Fills every free seat with a bot: a lone player in a room for four gets CPU 1, CPU 2 and CPU 3.
// The room is then full, so UpdateJoinable takes it out of matchmaking.
void RoomServer::SeatBots(Room& r) {
    std::vector<std::int32_t> playerViews;
    // Taken before any bot's runner is added, so that only the players' objects are asked for
    // their statistics.
    for (auto& [view, o] : r.objects) playerViews.push_back(view);
    const PeerList players = Others(r, 0);
    while (r.members.size() + r.bots.size() < r.maxPlayers) {
        PlayerEntry bot{r.nextActor++, "CPU " + std::to_string(r.bots.size() + 1), true};
        r.bots.push_back(bot);
        const ObjectInfo o = bots_->RunnerFor(bot.actor);
        r.objects.emplace(o.viewId, o);
        // The player is announced before its runner, and both before Seat, because seating the
        // first bot already sends calls in that bot's name.
        SendAll(players, MsgType::PlayerEntered, PlayerEntered{bot});
        SendAll(players, MsgType::ObjectCreated, ObjectCreated{o});
        bots_->Seat(r.id, bot.actor, o.viewId, playerViews);
    }
    UpdateJoinable(r);
    Log("room " + std::to_string(r.id) + ": " + std::to_string(r.bots.size()) + " bots seated");
}

// Removes a peer for good, and the session is destroyed on the way. Callers must not touch s
// afterwards, nor a Room reference, since the room may have closed with its last member.
void RoomServer::Kick(Session& s, std::uint32_t cause) {
    if (s.kicked) return;
    s.kicked = true;
    ++stats_.kicked;
    Log("removing peer " + std::to_string(s.peer) + " (cause " + std::to_string(cause) + ")");
    const PeerId peer = s.peer;
    RemoveFromRoom(s);
    if (s.validated) --validated_;
    sessions_.erase(peer);  // s is gone from here on
    // Comes last: if the link reports this disconnect through OnDisconnect, no session is found
    // and nothing is counted or removed twice.
    link_.Disconnect(peer, cause);
}

// Counts a refused message in the given statistic and against the session. With a strikeLimit of
// 3, the third strike kicks, so s may be gone on return and callers return at once.
void RoomServer::Strike(Session& s, std::uint64_t& counter, std::string_view why) {
    ++counter;
    // One budget of 200 lines for the server's lifetime, shared with the packet descriptions in
    // OnReceive, so that a noisy peer cannot flood the log.
    if (logLines_++ < 200)
        Log("peer " + std::to_string(s.peer) + ": " + std::string(why) + " (dropped)");
    if (++s.strikes >= settings_.strikeLimit) Kick(s, NetCause::Kicked);
}

// Refills both buckets for the time passed, then charges one message and its bytes. At 50 messages
// a second the bucket holds at most 100: emptied, it has 25 again after half a second. A refused
// packet is charged to neither bucket.
bool RoomServer::WithinRate(Session& s, std::size_t bytes, double now) {
    // A clock reading earlier than the last one adds nothing, rather than taking tokens away.
    const double dt = std::max(0.0, now - s.lastRefill);
    s.lastRefill = now;
    s.msgTokens =
        std::min(settings_.messagesPerSecond * 2, s.msgTokens + dt * settings_.messagesPerSecond);
    s.byteTokens =
        std::min(settings_.bytesPerSecond * 2, s.byteTokens + dt * settings_.bytesPerSecond);
    if (s.msgTokens < 1 || s.byteTokens < static_cast<double>(bytes)) return false;
    s.msgTokens -= 1;
    s.byteTokens -= static_cast<double>(bytes);
    return true;
}

void RoomServer::OnReceive(PeerId peer, Channel, std::span<const std::uint8_t> bytes, double now) {
    auto it = sessions_.find(peer);
    if (it == sessions_.end()) return;
    Session& s = *it->second;
    // Set before any check, so even a refused packet proves the peer is still there.
    s.lastHeard = now;
    ++stats_.packetsIn;
    auto d = Decode(bytes);
    if (!d) {
        if (logLines_++ < 200) Log("peer " + std::to_string(peer) + ": " + Describe(bytes));
        if (!s.validated) {
            // Nothing is heard before a valid hello; another protocol version is told so.
            ++stats_.malformed;
            const bool otherVersion = !bytes.empty() && bytes[0] != kProtocolVersion;
            Kick(s, otherVersion ? NetCause::ProtocolMismatch : NetCause::NotValidated);
            return;
        }
        Strike(s, stats_.malformed, "malformed packet");
        return;
    }
    const Gate gate = FindRow(static_cast<std::uint8_t>(d->type))->gate;
    // A session is in exactly one of three states, and each message type belongs to one of them.
    // The hello is tested first, so an unvalidated peer is in neither lobby nor room.
    const Gate now_gate = !s.validated ? Gate::BeforeHello : s.roomId ? Gate::InRoom : Gate::Lobby;
    if (gate != now_gate) {
        // Before a valid hello nothing else is heard at all.
        if (!s.validated) {
            ++stats_.refusedState;
            Kick(s, NetCause::NotValidated);
            return;
        }
        // A late message of the room just left, or a lobby request from inside one.
        Strike(
            s, stats_.refusedState,
            std::string("not allowed now: ") + FindRow(static_cast<std::uint8_t>(d->type))->name);
        return;
    }
    // Checked after the gate, so Handle sees only messages that fit both the state and the rate.
    if (!WithinRate(s, bytes.size(), now)) {
        Strike(s, stats_.refusedRate, "over its rate");
        return;
    }
    Handle(s, *d, now);
}

void RoomServer::Tick(double now) {
    // The transport calls this every turn of its loop; the scan of every session needs less.
    if (now - lastHelloScan_ >= 0.25) {
        lastHelloScan_ = now;
        // Gathered before kicking, since Kick erases from the map being walked.
        std::vector<Session*> late;
        for (auto& [peer, s] : sessions_)
            if (!s->validated && now - s->connectedAt > settings_.helloTimeoutSec)
                late.push_back(s.get());
        for (Session* s : late) Kick(*s, NetCause::NotValidated);
        DropSilentMembers(now);
        if (settings_.botWaitSec > 0) {
            for (auto& [id, r] : rooms_) {
                // A player waiting alone in an open room of the race scene.
                const bool alone = r->members.size() == 1 && r->bots.empty() && r->maxPlayers > 1 &&
                                   !r->scene.empty() && (r->flags & kFlagOpen) &&
                                   (r->flags & kFlagVisible);
                // The wait starts at the first scan that finds the player alone and starts over
                // once the condition fails. With botWaitSec at 10, a player first seen alone at
                // 5.0 gets bots at the first scan from 15.0 on.
                if (!alone)
                    r->aloneSince = -1;
                else if (r->aloneSince < 0)
                    r->aloneSince = now;
                else if (now - r->aloneSince >= settings_.botWaitSec)
                    SeatBots(*r);
            }
        }
    }
    // Outside the quarter-second scan, because the bots' fixed steps and streams fall due far more
    // often.
    bots_->Tick(now);
    if (directory_ && now - lastPublish_ >= 0.1) {
        lastPublish_ = now;
        PublishOpenRooms();
    }

    if (now - lastOnlineReport_ >= settings_.onlineReportSec) {
        lastOnlineReport_ = now;
        std::vector<PeerId> lobby;
        for (auto& [peer, s] : sessions_)
            if (s->validated && s->roomId == 0) lobby.push_back(peer);
        // Told to the lobby only, but the count covers all validated sessions, those in rooms
        // included.
        SendAll(lobby, MsgType::Online, Online{static_cast<std::uint32_t>(validated_)});
    }
}

// ---- messages

void RoomServer::Handle(Session& s, Decoded& d, double) {
    // The first switch handles what needs no room. The other types pass on to the second one,
    // where the gate has already made sure that the session is in a room.
    switch (d.type) {
        case MsgType::Hello:
            OnHello(s, std::get<Hello>(d.message));
            return;
        case MsgType::JoinRandom:
            OnJoinRandom(s);
            return;
        case MsgType::CreateRoom:
            OnCreateRoom(s, std::get<CreateRoom>(d.message));
            return;
        default:
            break;
    }
    auto rit = rooms_.find(s.roomId);
    if (rit == rooms_.end()) return;
    Room& r = *rit->second;
    switch (d.type) {
        case MsgType::LeaveRoom:
            // The room may be destroyed by this call, so only s is used after it.
            RemoveFromRoom(s);
            SendTo(s.peer, MsgType::RoomLeft, RoomLeft{});
            return;
        case MsgType::SetRoomFlags: {
            if (s.actor != r.master)
                return Strike(s, stats_.refusedNotMaster, "flags by a non-master");
            const std::uint8_t f = std::get<SetRoomFlags>(d.message).flags;
            // Bits outside the two known flags are refused whole, not masked off.
            if (f & ~(kFlagVisible | kFlagOpen)) return Strike(s, stats_.refusedRange, "bad flags");
            r.flags = f;
            // Closing or hiding the room takes it out of random joins at once; opening it again
            // puts it back if a seat is free.
            UpdateJoinable(r);
            SendAll(Others(r, s.peer), MsgType::RoomFlags, RoomFlags{f});
            return;
        }
        case MsgType::LoadScene: {
            if (s.actor != r.master)
                return Strike(s, stats_.refusedNotMaster, "scene by a non-master");
            const auto& scene = std::get<LoadScene>(d.message).scene;
            if (scene.empty()) return Strike(s, stats_.refusedRange, "empty scene name");
            r.scene = scene;
            SendAll(Others(r, s.peer), MsgType::SceneChanged, SceneChanged{scene});
            return;
        }
        case MsgType::CreateObject:
            OnCreateObject(s, r, std::get<CreateObject>(d.message).object);
            return;
        case MsgType::Call:
            OnCall(s, r, std::move(std::get<CallMsg>(d.message)));
            return;
        case MsgType::Stream:
            OnStream(s, r, std::move(std::get<StreamMsg>(d.message)));
            return;
        default:
            return;
    }
}

namespace {
// Printable names only, trimmed; never empty.
std::string CleanName(const std::string& in) {
    std::string out;
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, compare as large values and
    // are kept. Control characters vanish and inner spaces stay: " Al\tex B " becomes "Alex B".
    for (unsigned char c : in)
        if (c >= 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out.empty() ? "Guest" : out;
}
}  // namespace

void RoomServer::OnHello(Session& s, const Hello& m) {
    // The version is the key under which rooms are matched and published, so a session without one
    // is not admitted.
    if (m.gameVersion.empty()) {
        ++stats_.refusedRange;
        Kick(s, NetCause::ProtocolMismatch);
        return;
    }
    s.validated = true;
    // The gate lets one hello through per session, so this is matched by the single decrement in
    // Kick or OnDisconnect.
    ++validated_;
    s.gameVersion = m.gameVersion;
    s.name = CleanName(m.playerName);
    SendTo(s.peer, MsgType::Welcome, Welcome{static_cast<std::uint32_t>(validated_)});
}

void RoomServer::OnJoinRandom(Session& s) {
    auto pool = joinable_.find(s.gameVersion);
    Room* best = nullptr;
    if (pool != joinable_.end()) {
        // Fill rooms first: the fullest open room, the oldest among equals.
        for (std::uint32_t id : pool->second) {
            Room* r = rooms_.at(id).get();
            if (!best || r->members.size() > best->members.size()) best = r;
        }
    }
    if (!best && directory_) {
        // Asked only when no room here fits. The peer is told where to go and stays in the lobby
        // here until it disconnects.
        if (auto where = directory_->OpenRoomElsewhere(s.gameVersion)) {
            SendTo(s.peer, MsgType::Redirect, Redirect{*where});
            return;
        }
    }
    if (!best) {
        SendTo(s.peer, MsgType::RoomFailed, RoomFailed{Request::Random, RoomError::NoMatchFound});
        return;
    }
    Join(s, *best, false);
}

void RoomServer::OnCreateRoom(Session& s, const CreateRoom& m) {
    // A refused request gets an answer and costs no strike.
    if (m.maxPlayers < 1 || m.maxPlayers > kMaxRoomPlayers ||
        (m.flags & ~(kFlagVisible | kFlagOpen))) {
        ++stats_.refusedRange;
        SendTo(s.peer, MsgType::RoomFailed, RoomFailed{Request::Create, RoomError::InvalidOptions});
        return;
    }
    if (static_cast<int>(rooms_.size()) >= settings_.maxRooms) {
        SendTo(s.peer, MsgType::RoomFailed, RoomFailed{Request::Create, RoomError::ServerFull});
        return;
    }
    auto r = std::make_unique<Room>();
    r->id = nextRoomId_++;
    r->gameVersion = s.gameVersion;
    r->maxPlayers = m.maxPlayers;
    r->flags = m.flags;
    // Taken before the pointer is moved into the map, which leaves r empty; the room itself does
    // not move.
    Room& room = *r;
    rooms_.emplace(room.id, std::move(r));
    Join(s, room, true);
}

// Seats a session in a room whose free seat the caller has already established. The newcomer gets
// the room first and then its objects, so each object arrives at a client that knows its room and
// players.
void RoomServer::Join(Session& s, Room& r, bool created) {
    s.roomId = r.id;
    s.actor = r.nextActor++;
    s.objects = 0;
    // The first member of a new room becomes its master.
    if (r.members.empty()) r.master = s.actor;
    // Listed before the newcomer is added, so that PlayerEntered goes to the others alone.
    const PeerList others = Others(r, 0);
    r.members.emplace_back(s.actor, s.peer);
    UpdateJoinable(r);

    Joined j;
    j.roomId = r.id;
    j.created = created;
    j.actor = s.actor;
    j.master = r.master;
    j.maxPlayers = r.maxPlayers;
    j.flags = r.flags;
    j.scene = r.scene;
    for (auto& [actor, peer] : r.members) j.players.push_back({actor, sessions_.at(peer)->name});
    for (const PlayerEntry& bot : r.bots) j.players.push_back(bot);
    SendTo(s.peer, MsgType::Joined, j);
    for (auto& [id, o] : r.objects) SendTo(s.peer, MsgType::ObjectCreated, ObjectCreated{o});
    SendAll(others, MsgType::PlayerEntered, PlayerEntered{{s.actor, s.name}});
}

// Takes a session out of its room and is harmless outside one: no room has been found by then, so
// only the fields are cleared. The session is reset before anything is sent, and the old actor
// number is kept aside for the messages.
void RoomServer::RemoveFromRoom(Session& s) {
    auto rit = rooms_.find(s.roomId);
    s.roomId = 0;
    s.streaming = false;
    const std::int32_t actor = s.actor;
    s.actor = 0;
    s.objects = 0;
    if (rit == rooms_.end()) return;
    Room& r = *rit->second;
    std::erase_if(r.members, [&](const auto& m) { return m.second == s.peer; });
    // The leaver's objects go without a message each; the others hear only PlayerLeft.
    std::erase_if(r.objects, [&](const auto& kv) { return kv.second.owner == actor; });
    if (r.members.empty()) {
        bots_->Close(r.id);
        if (auto pool = joinable_.find(r.gameVersion); pool != joinable_.end()) {
            // The id must leave the pool along with the room, because OnJoinRandom and
            // PublishOpenRooms look up pooled ids with at().
            pool->second.erase(r.id);
            if (pool->second.empty()) joinable_.erase(pool);
        }
        rooms_.erase(rit);
        return;
    }
    const auto others = Others(r, 0);
    SendAll(others, MsgType::PlayerLeft, PlayerLeft{actor});
    if (r.master == actor) {
        // Chosen from the members alone, so a bot cannot become master.
        r.master = r.members.front().first;  // the earliest joiner still here
        SendAll(others, MsgType::MasterChanged, MasterChanged{r.master});
    }
    UpdateJoinable(r);
}

void RoomServer::PublishOpenRooms() {
    // Per version, the free seats of the fullest open room: where a redirected player would go.
    std::map<std::string, int> seats;
    for (const auto& [version, ids] : joinable_) {
        // Zero means that no room has been counted yet. Rooms with 3, 1 and 2 free seats publish
        // 1.
        int fewest = 0;
        for (std::uint32_t id : ids) {
            const Room& r = *rooms_.at(id);
            const int free =
                static_cast<int>(r.maxPlayers) - static_cast<int>(r.members.size() + r.bots.size());
            if (free > 0 && (fewest == 0 || free < fewest)) fewest = free;
        }
        if (fewest > 0) seats[version] = fewest;
    }
    directory_->Publish(seats, validated_);
}

// Brings joinable_ in line with one room. It must run after each change to the flags, members or
// bots. An emptied pool is dropped, so the index holds only versions with an open room.
void RoomServer::UpdateJoinable(Room& r) {
    const bool open = (r.flags & kFlagOpen) && (r.flags & kFlagVisible) &&
                      r.members.size() + r.bots.size() < r.maxPlayers && !r.members.empty();
    auto& pool = joinable_[r.gameVersion];
    if (open)
        pool.insert(r.id);
    else
        pool.erase(r.id);
    if (pool.empty()) joinable_.erase(r.gameVersion);
}

void RoomServer::OnCreateObject(Session& s, Room& r, ObjectInfo o) {
    // Actor 3 may use 3 * kViewsPerActor + 1 up to 4 * kViewsPerActor - 1. Actors start at 1, so
    // ids below kViewsPerActor remain the room's own views.
    if (o.viewId / kViewsPerActor != s.actor || o.viewId % kViewsPerActor == 0 || o.viewId < 0)
        return Strike(s, stats_.refusedNotOwner, "view id outside its own range");
    if (r.objects.count(o.viewId)) return Strike(s, stats_.refusedRange, "view id in use");
    if (s.objects >= settings_.maxObjectsPerPlayer)
        return Strike(s, stats_.refusedRange, "too many objects");
    if (o.templateName.empty()) return Strike(s, stats_.refusedRange, "no template");
    // The owner is set from the session, whatever the client sent, as later calls and streams are
    // judged by it.
    o.owner = s.actor;
    ++s.objects;
    r.objects.emplace(o.viewId, o);
    SendAll(Others(r, s.peer), MsgType::ObjectCreated, ObjectCreated{o});
}

// Checks who may speak for a view, then relays the call. On a player's object that is its owner,
// the master, or anyone when the call's name is among the object's openCalls.
void RoomServer::OnCall(Session& s, Room& r, CallMsg m) {
    const bool master = s.actor == r.master;
    if (m.viewId < kViewsPerActor) {
        // The room's own views: the master speaks for them; others may only ask the master.
        if (!master && m.target != CallTarget::Master)
            return Strike(s, stats_.refusedNotOwner, "room call by a non-master: " + m.name);
    } else {
        auto it = r.objects.find(m.viewId);
        if (it == r.objects.end()) return Strike(s, stats_.refusedRange, "call for no view");
        const ObjectInfo& o = it->second;
        const bool open =
            std::find(o.openCalls.begin(), o.openCalls.end(), m.name) != o.openCalls.end();
        if (o.owner != s.actor && !master && !open)
            return Strike(s, stats_.refusedNotOwner, "call for another's view: " + m.name);
    }
    if (m.name.empty()) return Strike(s, stats_.refusedRange, "call without a name");
    // The arguments are decoded only to test them; the encoded form is what gets relayed.
    if (!DecodeValues(m.args)) return Strike(s, stats_.malformed, "bad call arguments");
    m.sender = s.actor;  // never the client's claim
    PeerList to;
    // The sender is left out of its own call. Any other target means the master, so a master
    // addressing itself is relayed to nobody.
    if (m.target == CallTarget::All) {
        to = Others(r, s.peer);
    } else if (!master) {
        for (auto& [actor, peer] : r.members)
            if (actor == r.master) to.push_back(peer);
    }
    ++stats_.relayedCalls;
    SendAll(to, MsgType::CallRelay, m);
    // After the relay, so that the players are sent the call before any bot's answer to it.
    if (!r.bots.empty()) bots_->OnCall(r.id, m);
}

// Stricter than OnCall: only the owner may stream an object, and the master has no right to
// another's.
void RoomServer::OnStream(Session& s, Room& r, StreamMsg m) {
    if (m.viewId < kViewsPerActor) {
        if (s.actor != r.master)
            return Strike(s, stats_.refusedNotOwner, "room stream by a non-master");
    } else {
        auto it = r.objects.find(m.viewId);
        if (it == r.objects.end() || it->second.owner != s.actor)
            return Strike(s, stats_.refusedNotOwner, "stream for another's view");
    }
    if (!ValuesWellFormed(m.data)) return Strike(s, stats_.malformed, "bad stream values");
    m.sender = s.actor;
    // From here on DropSilentMembers watches this session.
    s.streaming = true;
    ++stats_.relayedStreams;
    // The bots read the message first, because the send below moves it away.
    if (!r.bots.empty()) bots_->OnStream(r.id, m);
    // As a Message already, so that encoding copies nothing first.
    SendAll(Others(r, s.peer), MsgType::StreamRelay, Message(std::move(m)));
}

}  // namespace roomserver
