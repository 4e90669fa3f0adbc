#pragma once
// The room server and its clients in one process, over the engine's loopback: the quickest way
// for a test to put several players in rooms without sockets.
#include <functional>
#include <memory>

#include "engine/net/LoopbackTransport.h"
#include "services/roomserver/RoomServer.h"

namespace roomserver {

class LoopbackRoomServer final : public engine::LoopbackHub::ServerSide, public PeerLink {
  public:
    // clock: seconds for the rate limits and time-outs (a steady clock when empty).
    explicit LoopbackRoomServer(RoomServerSettings settings = {},
                                std::function<double()> clock = {}, RoomServer::LogFn log = {});
    ~LoopbackRoomServer() override;

    std::unique_ptr<engine::RoomClient> NewClient() { return hub_.NewClient(); }
    engine::LoopbackHub& hub() { return hub_; }
    RoomServer& server() { return server_; }
    void Tick() { server_.Tick(clock_()); }

    // ServerSide
    void OnPeerConnect(PeerId peer) override { server_.OnConnect(peer, clock_()); }
    void OnPeerReceive(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override {
        server_.OnReceive(peer, channel, bytes, clock_());
    }
    void OnPeerDisconnect(PeerId peer) override { server_.OnDisconnect(peer, clock_()); }
    // PeerLink
    void Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override {
        hub_.Send(peer, channel, bytes);
    }
    void Disconnect(PeerId peer, std::uint32_t cause) override { hub_.Disconnect(peer, cause); }

  private:
    std::function<double()> clock_;
    engine::LoopbackHub hub_;
    RoomServer server_;
};

}  // namespace roomserver
