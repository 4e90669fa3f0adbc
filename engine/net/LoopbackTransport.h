#pragma once
// The in-process loopback: room clients and a server side in one process, for unit tests. A send
// reaches the other side at once, in order and complete; the client sees what the server sent at
// its next Poll. The server side (the room server's adapter) attaches to the hub.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/Network.h"
#include "engine/net/ClientTransport.h"

namespace engine {

class LoopbackHub {
  public:
    using PeerId = std::uint64_t;
    // What the server side hears.
    class ServerSide {
      public:
        virtual ~ServerSide() = default;
        virtual void OnPeerConnect(PeerId peer) = 0;
        virtual void OnPeerReceive(PeerId peer, roomproto::Channel channel,
                                   std::span<const std::uint8_t> bytes) = 0;
        virtual void OnPeerDisconnect(PeerId peer) = 0;
    };

    LoopbackHub();
    ~LoopbackHub();
    LoopbackHub(const LoopbackHub&) = delete;
    LoopbackHub& operator=(const LoopbackHub&) = delete;

    void Attach(ServerSide* server);
    std::unique_ptr<ClientTransport> NewTransport();
    std::unique_ptr<RoomClient> NewClient();

    // ---- the server side's sends
    void Send(PeerId peer, roomproto::Channel channel, std::span<const std::uint8_t> bytes);
    // Ends the peer's connection with a cause the client receives.
    void Disconnect(PeerId peer, std::uint32_t cause);
    // Peers connected now.
    int PeerCount() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace engine
