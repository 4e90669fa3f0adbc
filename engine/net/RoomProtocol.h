#pragma once
// Every message between the room client and the room server, in one table. A packet is a 4-byte
// header — protocol version, message type, payload length (big-endian 16 bits) — and the payload.
// A packet whose length field differs from its real length, of another version, of an unknown
// type, with a field past its bound or with bytes left over is refused before any field is used.
// Integers are big-endian; strings and lists carry their length and have a fixed maximum.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/Network.h"

namespace engine::roomproto {

inline constexpr std::uint8_t kProtocolVersion = 2;
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kMaxPacket = 20000;

// Bounds of fields.
inline constexpr std::size_t kMaxGameVersion = 16;
inline constexpr std::size_t kMaxAddress = 64;  // "HOST:PORT" of another room server
inline constexpr std::size_t kMaxPlayerName = 32;
inline constexpr std::size_t kMaxSceneName = 64;
inline constexpr std::size_t kMaxTemplateName = 64;
inline constexpr std::size_t kMaxCallName = 48;
inline constexpr std::size_t kMaxOpenCalls = 8;
inline constexpr std::size_t kMaxRoomPlayers = 16;
inline constexpr std::size_t kMaxCallArgs = 4096;     // encoded arguments of one call
inline constexpr std::size_t kMaxStreamData = 16384;  // encoded values of one serialisation
inline constexpr std::size_t kMaxValues = 32;         // values in one call or serialisation
inline constexpr std::size_t kMaxStringValue = 255;
inline constexpr std::size_t kMaxTableEntries = 2000;

// Room flags byte.
inline constexpr std::uint8_t kFlagVisible = 1;
inline constexpr std::uint8_t kFlagOpen = 2;

enum class Channel : std::uint8_t { Reliable = 0, Stream = 1 };  // ordered / latest-only
inline constexpr int kChannelCount = 2;

// Where a client may send a message (server-side gate).
enum class Gate : std::uint8_t { ToClient, BeforeHello, Lobby, InRoom };

// clang-format off
enum class MsgType : std::uint8_t {
    Hello = 1,          // C: game version, player name
    Welcome = 2,        // S: players online
    JoinRandom = 3,     // C
    CreateRoom = 4,     // C: capacity, flags
    RoomFailed = 5,     // S: which request, error
    Joined = 6,         // S: the room, us, its players and scene
    PlayerEntered = 7,  // S
    PlayerLeft = 8,     // S
    MasterChanged = 9,  // S
    LeaveRoom = 10,     // C
    RoomLeft = 11,      // S
    SetRoomFlags = 12,  // C (master)
    RoomFlags = 13,     // S
    LoadScene = 14,     // C (master)
    SceneChanged = 15,  // S
    CreateObject = 16,  // C: one of our views
    ObjectCreated = 17, // S: a view of another player (also every existing one on joining)
    Call = 18,          // C: a call on a view
    CallRelay = 19,     // S: the call, stamped with its sender
    Stream = 20,        // C: a serialisation of a view
    StreamRelay = 21,   // S: the serialisation, stamped with its sender
    Online = 22,        // S: players online
    Redirect = 23,      // S: no open room here; another server has one (random join)
};

struct MsgRow {
    MsgType type;
    const char* name;
    Gate gate;
    Channel channel;
};

inline constexpr std::array<MsgRow, 23> kMessages{{
    {MsgType::Hello,         "Hello",         Gate::BeforeHello, Channel::Reliable},
    {MsgType::Welcome,       "Welcome",       Gate::ToClient,    Channel::Reliable},
    {MsgType::JoinRandom,    "JoinRandom",    Gate::Lobby,       Channel::Reliable},
    {MsgType::CreateRoom,    "CreateRoom",    Gate::Lobby,       Channel::Reliable},
    {MsgType::RoomFailed,    "RoomFailed",    Gate::ToClient,    Channel::Reliable},
    {MsgType::Joined,        "Joined",        Gate::ToClient,    Channel::Reliable},
    {MsgType::PlayerEntered, "PlayerEntered", Gate::ToClient,    Channel::Reliable},
    {MsgType::PlayerLeft,    "PlayerLeft",    Gate::ToClient,    Channel::Reliable},
    {MsgType::MasterChanged, "MasterChanged", Gate::ToClient,    Channel::Reliable},
    {MsgType::LeaveRoom,     "LeaveRoom",     Gate::InRoom,      Channel::Reliable},
    {MsgType::RoomLeft,      "RoomLeft",      Gate::ToClient,    Channel::Reliable},
    {MsgType::SetRoomFlags,  "SetRoomFlags",  Gate::InRoom,      Channel::Reliable},
    {MsgType::RoomFlags,     "RoomFlags",     Gate::ToClient,    Channel::Reliable},
    {MsgType::LoadScene,     "LoadScene",     Gate::InRoom,      Channel::Reliable},
    {MsgType::SceneChanged,  "SceneChanged",  Gate::ToClient,    Channel::Reliable},
    {MsgType::CreateObject,  "CreateObject",  Gate::InRoom,      Channel::Reliable},
    {MsgType::ObjectCreated, "ObjectCreated", Gate::ToClient,    Channel::Reliable},
    {MsgType::Call,          "Call",          Gate::InRoom,      Channel::Reliable},
    {MsgType::CallRelay,     "CallRelay",     Gate::ToClient,    Channel::Reliable},
    {MsgType::Stream,        "Stream",        Gate::InRoom,      Channel::Stream},
    {MsgType::StreamRelay,   "StreamRelay",   Gate::ToClient,    Channel::Stream},
    {MsgType::Online,        "Online",        Gate::ToClient,    Channel::Reliable},
    {MsgType::Redirect,      "Redirect",      Gate::ToClient,    Channel::Reliable},
}};
// clang-format on

const MsgRow* FindRow(std::uint8_t type);

// ---- the messages (fields in wire order)
struct Hello {
    std::string gameVersion;  // ≤ kMaxGameVersion
    std::string playerName;   // ≤ kMaxPlayerName
};
struct Welcome {
    std::uint32_t playersOnline = 0;
};
struct JoinRandom {};
struct CreateRoom {
    std::uint8_t maxPlayers = 4;
    std::uint8_t flags = kFlagVisible | kFlagOpen;
};
enum class Request : std::uint8_t { Random = 0, Create = 1, Join = 2 };
struct RoomFailed {
    Request request = Request::Random;
    std::uint16_t error = 0;  // RoomError
};
struct PlayerEntry {
    std::int32_t actor = 0;
    std::string name;
    bool isBot = false;  // seated by the server; only the server says so
};
struct Joined {
    std::uint32_t roomId = 0;
    bool created = false;
    std::int32_t actor = 0;
    std::int32_t master = 0;
    std::uint8_t maxPlayers = 0;
    std::uint8_t flags = 0;
    std::string scene;
    std::vector<PlayerEntry> players;  // ≤ kMaxRoomPlayers, ourselves included
};
struct PlayerEntered {
    PlayerEntry player;
};
struct PlayerLeft {
    std::int32_t actor = 0;
};
struct MasterChanged {
    std::int32_t actor = 0;
};
struct LeaveRoom {};
struct RoomLeft {};
struct SetRoomFlags {
    std::uint8_t flags = 0;
};
struct RoomFlags {
    std::uint8_t flags = 0;
};
struct LoadScene {
    std::string scene;
};
struct SceneChanged {
    std::string scene;
};
struct ObjectInfo {
    std::int32_t viewId = 0;
    std::int32_t owner = 0;  // ignored from clients: the server writes the sender's own
    std::string templateName;
    float px = 0, py = 0, pz = 0;
    float qx = 0, qy = 0, qz = 0, qw = 1;
    std::vector<std::string> openCalls;
};
struct CreateObject {
    ObjectInfo object;
};
struct ObjectCreated {
    ObjectInfo object;
};
struct CallMsg {
    std::int32_t viewId = 0;
    std::int32_t sender = 0;  // ignored from clients: the server writes the sender's own
    CallTarget target = CallTarget::All;
    std::string name;
    std::vector<std::uint8_t> args;  // EncodeValues
};
struct StreamMsg {
    std::int32_t viewId = 0;
    std::int32_t sender = 0;         // ignored from clients
    std::vector<std::uint8_t> data;  // EncodeValues
};
struct Online {
    std::uint32_t playersOnline = 0;
};
struct Redirect {
    std::string address;  // ≤ kMaxAddress, "HOST:PORT"
};

using Message =
    std::variant<Hello, Welcome, JoinRandom, CreateRoom, RoomFailed, Joined, PlayerEntered,
                 PlayerLeft, MasterChanged, LeaveRoom, RoomLeft, SetRoomFlags, RoomFlags, LoadScene,
                 SceneChanged, CreateObject, ObjectCreated, CallMsg, StreamMsg, Online, Redirect>;

// Call and Stream share their structs with the relayed forms; the type says which.
struct Decoded {
    MsgType type;
    Message message;
};

std::vector<std::uint8_t> Encode(MsgType type, const Message& m);
template <class M>
std::vector<std::uint8_t> Encode(MsgType type, const M& m) {
    return Encode(type, Message(m));
}
// Nothing when the packet is malformed in any way.
std::optional<Decoded> Decode(std::span<const std::uint8_t> packet);

// Values of calls and streams: a count, then per value a tag and its data. Floats must be finite.
std::vector<std::uint8_t> EncodeValues(const NetArgs& values);
std::optional<NetArgs> DecodeValues(std::span<const std::uint8_t> data);
// The same checks as DecodeValues, without building the values: for the server's relay.
bool ValuesWellFormed(std::span<const std::uint8_t> data);

// A readable one-line form of a packet, for the log ("Call view=1001 …", or a hex dump).
std::string Describe(std::span<const std::uint8_t> packet);

}  // namespace engine::roomproto
