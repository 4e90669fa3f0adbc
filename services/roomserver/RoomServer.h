#pragma once
// The room server's rules, apart from any socket: sessions, matchmaking, rooms with their master,
// players and objects, and the relay of calls and streams. The ENet host and the in-process
// loopback feed it connects, packets and disconnects from one thread and give it a PeerLink to
// answer through.
//
// It trusts no client. Every packet is checked in this order: well-formed, allowed in the
// session's state, within the sender's rate, spoken by someone entitled to it, values in range.
// A refused packet is dropped and counted against its sender; too many and the sender is removed.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/net/RoomProtocol.h"

namespace roomserver {

using PeerId = std::uint64_t;  // never reused while the server runs
using engine::roomproto::Channel;

struct RoomServerSettings {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8781;
    int maxUsers = 4000;  // connected at once; more are refused with 32757
    int maxRooms = 2500;
    int maxObjectsPerPlayer = 8;
    double helloTimeoutSec = 5;  // a peer that says nothing valid in time is removed
    double peerTimeoutSec = 10;  // a peer that stops answering is removed (transport)
    // The shortest time between two passes of the transport's loop. Datagrams that arrive
    // meanwhile are served together, with one flush, so that each pass's fixed cost is shared.
    // It bounds the delay it adds; 0 serves every datagram as it comes.
    double serviceIntervalMs = 0.25;
    double messagesPerSecond = 300;  // per session, with a burst of twice as many
    double bytesPerSecond = 1 << 20;
    int strikeLimit = 50;        // refused packets before a session is removed
    double onlineReportSec = 2;  // how often clients outside rooms hear the players online
    // A room member whose stream stops this long is gone (killed or frozen), long before the
    // transport would give up on it. Every game in a room streams its runner all the time.
    double roomSilenceSec = 1.5;  // 0: only the transport's time-out
    // A player alone in an open room this long gets computer runners in every free place.
    double botWaitSec = 20;  // 0: never
};

// How the server answers; implemented by each transport.
class PeerLink {
  public:
    virtual ~PeerLink() = default;
    virtual void Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) = 0;
    virtual void SendMany(std::span<const PeerId> peers, Channel channel,
                          std::span<const std::uint8_t> bytes) {
        for (PeerId p : peers) Send(p, channel, bytes);
    }
    // Ends the peer's connection with a cause its client receives (engine::NetCause).
    virtual void Disconnect(PeerId peer, std::uint32_t cause) = 0;
};

struct RoomServerStats {
    std::uint64_t packetsIn = 0;
    std::uint64_t malformed = 0;         // undecodable packets and values
    std::uint64_t refusedState = 0;      // not allowed in the session's state
    std::uint64_t refusedRate = 0;       // over the session's message or byte rate
    std::uint64_t refusedNotOwner = 0;   // a call or stream for a view the sender may not use
    std::uint64_t refusedNotMaster = 0;  // a master-only request from another player
    std::uint64_t refusedRange = 0;      // values out of range
    std::uint64_t relayedCalls = 0;
    std::uint64_t relayedStreams = 0;
    std::uint64_t kicked = 0;
    std::uint64_t maxUsersRefused = 0;
    std::uint64_t disconnects = 0;
};

class RoomBots;
class RoomDirectory;

class RoomServer {
  public:
    using LogFn = std::function<void(std::string_view)>;
    RoomServer(RoomServerSettings settings, PeerLink& link, LogFn log = {});
    ~RoomServer();

    void OnConnect(PeerId peer, double now);
    void OnReceive(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes, double now);
    // The peer said goodbye or the transport gave up on it.
    void OnDisconnect(PeerId peer, double now);
    // Hello time-outs and the players-online reports.
    void Tick(double now);

    const RoomServerStats& stats() const { return stats_; }
    int sessionCount() const { return static_cast<int>(sessions_.size()); }
    int roomCount() const { return static_cast<int>(rooms_.size()); }
    // The computer runners of rooms that have them.
    const RoomBots& bots() const { return *bots_; }
    // Other room servers' open rooms (none by default): a random join that finds no open room
    // here is redirected to one. Tick publishes this server's open rooms to it.
    void SetDirectory(RoomDirectory* directory) { directory_ = directory; }
    const RoomServerSettings& settings() const { return settings_; }

  private:
    struct Session;
    struct Room;
    void Strike(Session& s, std::uint64_t& counter, std::string_view why);
    void Kick(Session& s, std::uint32_t cause);
    bool WithinRate(Session& s, std::size_t bytes, double now);
    void Handle(Session& s, engine::roomproto::Decoded& d, double now);
    void OnHello(Session& s, const engine::roomproto::Hello& m);
    void OnJoinRandom(Session& s);
    void OnCreateRoom(Session& s, const engine::roomproto::CreateRoom& m);
    void OnCall(Session& s, Room& r, engine::roomproto::CallMsg m);
    void OnStream(Session& s, Room& r, engine::roomproto::StreamMsg m);
    void OnCreateObject(Session& s, Room& r, engine::roomproto::ObjectInfo o);
    void Join(Session& s, Room& r, bool created);
    void RemoveFromRoom(Session& s);
    void UpdateJoinable(Room& r);
    // A room's members but one, without allocating: this runs for every relayed value.
    struct PeerList {
        std::array<PeerId, engine::roomproto::kMaxRoomPlayers> ids{};
        std::size_t size = 0;
        void push_back(PeerId p) { ids[size++] = p; }
        operator std::span<const PeerId>() const { return {ids.data(), size}; }
    };
    PeerList Others(const Room& r, PeerId except) const;
    template <class M>
    void SendTo(PeerId peer, engine::roomproto::MsgType type, const M& m);
    template <class M>
    void SendAll(std::span<const PeerId> peers, engine::roomproto::MsgType type, const M& m);
    void Log(std::string_view line);
    void SeatBots(Room& r);
    void DropSilentMembers(double now);
    class BotOut;

    RoomServerSettings settings_;
    PeerLink& link_;
    LogFn log_;
    RoomServerStats stats_;
    std::unordered_map<PeerId, std::unique_ptr<Session>> sessions_;
    std::map<std::uint32_t, std::unique_ptr<Room>> rooms_;
    // Rooms random matchmaking may pick, per game version: only equal versions meet.
    std::map<std::string, std::set<std::uint32_t>> joinable_;
    std::uint32_t nextRoomId_ = 1;
    int validated_ = 0;
    double lastOnlineReport_ = 0;
    double lastHelloScan_ = 0;
    std::uint64_t logLines_ = 0;
    std::unique_ptr<BotOut> botOut_;
    std::unique_ptr<RoomBots> bots_;
    RoomDirectory* directory_ = nullptr;
    double lastPublish_ = -1;
    void PublishOpenRooms();
};

}  // namespace roomserver
