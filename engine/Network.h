#pragma once
// The room service as the game sees it: connect with a game version, find or create a room, the
// players and the room's master, networked objects with views and owners, calls by name to all
// players or to the master, and the streams each owner writes for its views.
//
// Nothing here blocks and nothing arrives on another thread: events are raised from Poll(), which
// the frame loop calls once per frame, like the HTTP completions. No transport type shows here;
// the ENet client and the in-process loopback both sit behind RoomClient.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/Event.h"
#include "engine/Math.h"

namespace engine {

// Cause codes given with a failed connection attempt or a lost connection.
struct NetCause {
    static constexpr int None = 0;
    static constexpr int CannotReachServer = 1;  // no answer to the connection attempt
    static constexpr int ServerTimeout = 2;      // the server stopped answering
    static constexpr int ServerClosed = 3;       // the server ended the connection
    static constexpr int ClientDisconnect = 4;   // this client disconnected
    static constexpr int ProtocolMismatch = 5;   // the server speaks another protocol version
    static constexpr int BadAddress = 6;         // the settings' server address is unusable
    static constexpr int Kicked = 7;             // removed for breaking the server's rules
    static constexpr int NotValidated = 8;       // no hello in time
    static constexpr int MaxConcurrentUsers = 32757;
};

// Why a room request failed.
struct RoomError {
    static constexpr int NoMatchFound = 1;    // no open room with a free place
    static constexpr int InvalidOptions = 2;  // capacity out of range
    static constexpr int NotAllowed = 3;      // not possible in the client's current state
    static constexpr int ServerFull = 4;      // the server holds its maximum of rooms
};

enum class NetState : std::uint8_t {
    Idle,               // never connected
    Connecting,         // connection attempt under way
    ConnectedToMaster,  // connected, in no room
    Joining,            // room request under way
    Joined,             // in a room
    Leaving,            // leaving the room
    Disconnecting,
    Disconnected,
};
std::string_view NetStateName(NetState s);

struct RoomSettings {
    std::string serverAddress = "127.0.0.1:8781";  // "HOST:PORT"
    double serializationRate = 20;                 // stream writes per second per owned view
    double connectTimeoutSec = 5;
};

struct RoomOptions {
    int maxPlayers = 4;
    bool isVisible = true;  // found by random matchmaking
    bool isOpen = true;     // accepts joins
};

struct NetPlayer {
    int actorNumber = 0;  // 1, 2, 3 … in order of joining the room; never reused in it
    std::string name;
    bool isBot = false;  // a computer player the server seated
};

struct NetRoomInfo {
    std::uint32_t id = 0;
    int maxPlayers = 0;
    bool isVisible = true;
    bool isOpen = true;
    int masterActor = 0;
    std::string scene;               // the scene loaded through the service, "" before
    std::vector<NetPlayer> players;  // join order
};

// Views of objects belong to the actor that created them and take ids actor × kViewsPerActor + n,
// so an earlier joiner's views sort first. Ids below kViewsPerActor are the room's own views (scene
// objects present on every game); the room's master speaks for them.
inline constexpr int kViewsPerActor = 1000;

struct NetObject {
    int viewId = 0;
    int ownerActor = 0;
    std::string templateName;
    Vec3 position;
    Quat rotation;
    // Call names any player may send on this view (requests the owner answers). Every other call
    // is accepted only from the owner or from the room's master.
    std::vector<std::string> openCalls;
    bool isMine = false;
};

using NetFrameTable = std::map<std::int32_t, float>;
using NetValue = std::variant<bool, std::int32_t, float, std::string, NetFrameTable>;
using NetArgs = std::vector<NetValue>;

enum class CallTarget : std::uint8_t { All = 0, Master = 1 };

// One serialisation of a view: the owner writes values, the other games read them in order.
class NetStream {
  public:
    explicit NetStream(bool writing) : writing_(writing) {}
    explicit NetStream(NetArgs values);
    bool isWriting() const { return writing_; }
    void Write(const NetValue& v);
    // The next value, or nothing when the stream is used up.
    std::optional<NetValue> Read();
    const NetArgs& values() const { return values_; }

  private:
    bool writing_;
    NetArgs values_;
    std::size_t next_ = 0;
};

struct RoomEvents {
    Event<> connectedToMaster;  // also again after leaving a room
    Event<int> connectFailed;   // cause
    Event<> maxUsersReached;    // after connectFailed(32757)
    Event<int> disconnected;    // cause
    Event<> roomCreated;        // followed by roomJoined
    Event<> roomJoined;
    Event<int, const std::string&> createRoomFailed;  // RoomError, message
    Event<int, const std::string&> joinRoomFailed;
    Event<int, const std::string&> joinRandomFailed;
    Event<> roomLeft;
    Event<const NetPlayer&> playerEntered;    // another player
    Event<const NetPlayer&> playerLeft;       // another player
    Event<const NetPlayer&> masterChanged;    // the new master
    Event<const NetObject&> objectCreated;    // own ones at once, others in Poll
    Event<const NetObject&> objectDestroyed;  // its owner left
    Event<int, const std::string&, const NetArgs&, int> callReceived;  // view, name, args, sender
};

class RoomClient {
  public:
    virtual ~RoomClient() = default;

    // ---- connection
    // Starts connecting; false (with connectFailed raised in the next Poll) when not possible.
    virtual bool Connect(const RoomSettings& settings, std::string_view gameVersion) = 0;
    virtual void Disconnect() = 0;
    virtual NetState state() const = 0;
    bool connected() const {
        const NetState s = state();
        return s == NetState::ConnectedToMaster || s == NetState::Joining ||
               s == NetState::Joined || s == NetState::Leaving;
    }
    bool connecting() const { return state() == NetState::Connecting; }
    virtual const std::string& serverAddress() const = 0;
    virtual void SetPlayerName(std::string name) = 0;
    virtual const std::string& playerName() const = 0;
    // Players connected to the game on the service, as last reported (0 before).
    virtual int playersOnline() const = 0;
    // When on, joining a room whose scene was loaded through the service loads it here too.
    virtual void SetAutomaticallySyncScene(bool on) = 0;
    virtual bool automaticallySyncScene() const = 0;
    // How a scene is loaded (the World sets it to its own scene load).
    virtual void SetSceneLoader(std::function<void(const std::string&)> load) = 0;

    // ---- matchmaking (false when not possible in the current state)
    virtual bool JoinRandomRoom() = 0;
    virtual bool CreateRoom(const RoomOptions& options) = 0;
    virtual bool LeaveRoom() = 0;
    // Loads the scene here and records it as the room's scene (master only in a room).
    virtual bool LoadScene(std::string_view name) = 0;

    // ---- the room
    virtual const NetRoomInfo* room() const = 0;  // nullptr outside a room
    virtual int localActor() const = 0;           // 0 outside a room
    virtual bool isMasterClient() const = 0;
    // Master only; the change reaches every game in the room.
    virtual bool SetRoomFlags(bool isOpen, bool isVisible) = 0;

    // ---- objects, calls and streams
    // Creates an object owned by this player on every game in the room.
    virtual std::optional<NetObject> CreateObject(std::string_view templateName, Vec3 position,
                                                  Quat rotation,
                                                  std::vector<std::string> openCalls = {}) = 0;
    virtual const NetObject* FindObject(int viewId) const = 0;
    // To All: every other game receives it and this game runs it at once (callReceived raised
    // before Call returns). To Master: only the master receives it (at once when it is us).
    virtual void Call(int viewId, std::string_view name, CallTarget target, NetArgs args = {}) = 0;
    // The view's stream: called with a writing stream at the serialisation rate while this game
    // speaks for the view, and with a reading stream for each value another game wrote.
    virtual void SetStreamHandler(int viewId, std::function<void(NetStream&)> handler) = 0;

    // ---- delivery: sends what is due and raises the events that arrived.
    virtual void Poll(double nowSeconds) = 0;

    RoomEvents events;
};

// The ENet client (UDP) for the real room server.
std::unique_ptr<RoomClient> MakeEnetRoomClient();
// A client with no network: every connection attempt fails (cause CannotReachServer).
std::unique_ptr<RoomClient> MakeOfflineRoomClient();

}  // namespace engine
