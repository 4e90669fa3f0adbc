#pragma once
// The room server on ENet over UDP. One thread owns the host: it services the socket, feeds the
// RoomServer and sends its answers. Session ids count up and are never reused, so an answer or a
// removal meant for a peer that has gone cannot reach whoever gets its ENet slot next.
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "services/roomserver/RoomServer.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace roomserver {

class EnetRoomHost final : public PeerLink {
  public:
    EnetRoomHost(RoomServerSettings settings, RoomServer::LogFn log = {});
    ~EnetRoomHost() override;
    EnetRoomHost(const EnetRoomHost&) = delete;
    EnetRoomHost& operator=(const EnetRoomHost&) = delete;

    // Binds settings.listenHost:listenPort (port 0: any free one). False with a reason.
    bool Open(std::string* error);
    int port() const { return port_; }
    // Services the socket for up to timeoutMs and runs the server's timers.
    void ServiceOnce(int timeoutMs);
    // Runs until Stop() (from any thread) and then tells every client the server closed.
    void Run();
    void Stop() { stop_ = true; }
    RoomServer& server() { return server_; }

    void Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override;
    void SendMany(std::span<const PeerId> peers, Channel channel,
                  std::span<const std::uint8_t> bytes) override;
    void Disconnect(PeerId peer, std::uint32_t cause) override;

  private:
    RoomServerSettings settings_;
    RoomServer server_;
    ENetHost* host_ = nullptr;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    PeerId nextPeer_ = 1;
    double lastPass_ = 0;
    std::unordered_map<PeerId, ENetPeer*> peers_;
};

// Seconds on a steady clock.
double SteadyNow();

}  // namespace roomserver
