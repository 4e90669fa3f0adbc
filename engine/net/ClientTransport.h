#pragma once
// The pipe under the room client: connect to one server, send on a channel, collect what arrived.
// Implemented by ENet over UDP and by the in-process loopback; the game never sees it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/RoomProtocol.h"

namespace engine {

struct TransportEvent {
    enum class Kind : std::uint8_t { Connected, Received, Disconnected };
    Kind kind = Kind::Received;
    roomproto::Channel channel = roomproto::Channel::Reliable;
    std::vector<std::uint8_t> bytes;
    // With Disconnected: the cause the server gave (0 when none), or timedOut.
    std::uint32_t cause = 0;
    bool timedOut = false;
};

class ClientTransport {
  public:
    virtual ~ClientTransport() = default;
    // Starts connecting to "HOST:PORT"; false when the address is unusable.
    virtual bool Connect(const std::string& address, double timeoutSec) = 0;
    virtual void Send(roomproto::Channel channel, std::vector<std::uint8_t> bytes) = 0;
    // Sends what is queued now rather than at the next Service.
    virtual void Flush() {}
    // Says goodbye to the server at once; nothing more is sent or received.
    virtual void Disconnect() = 0;
    // Sends what is queued and appends what arrived. Never blocks.
    virtual void Service(std::vector<TransportEvent>& out) = 0;
};

using TransportFactory = std::function<std::unique_ptr<ClientTransport>()>;

}  // namespace engine
