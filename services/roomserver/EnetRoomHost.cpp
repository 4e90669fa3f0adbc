#include "services/roomserver/EnetRoomHost.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/Network.h"

namespace roomserver {

double SteadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {
constexpr int kSocketBuffer = 4 << 20;
PeerId IdOf(const ENetPeer* p) {
    return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(p->data));
}
enet_uint32 FlagsFor(Channel c, std::size_t size) {
    if (c == Channel::Reliable) return ENET_PACKET_FLAG_RELIABLE;
    (void)size;
    return ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
}
}  // namespace

EnetRoomHost::EnetRoomHost(RoomServerSettings settings, RoomServer::LogFn log)
    : settings_(settings), server_(std::move(settings), *this, std::move(log)) {
    enet_initialize();  // a no-op on POSIX, kept for other systems
}

EnetRoomHost::~EnetRoomHost() {
    if (host_) enet_host_destroy(host_);
}

bool EnetRoomHost::Open(std::string* error) {
    ENetAddress addr{};
    if (enet_address_set_host_ip(&addr, settings_.listenHost.c_str()) != 0) {
        *error = "bad listen address " + settings_.listenHost;
        return false;
    }
    addr.port = static_cast<enet_uint16>(settings_.listenPort);
    // A few slots above the user limit, so that those over it can be told why.
    const std::size_t slots = std::min<std::size_t>(
        ENET_PROTOCOL_MAXIMUM_PEER_ID, static_cast<std::size_t>(settings_.maxUsers) + 64);
    host_ = enet_host_create(&addr, slots, engine::roomproto::kChannelCount, 0, 0);
    if (!host_) {
        *error =
            "cannot listen on " + settings_.listenHost + ":" + std::to_string(settings_.listenPort);
        return false;
    }
    port_ = host_->address.port;
    // Room for a few milliseconds of every stream at full load, so that a slow pass is absorbed
    // rather than dropped by the kernel.
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kSocketBuffer);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, kSocketBuffer);
    return true;
}

void EnetRoomHost::ServiceOnce(int timeoutMs) {
    // Every pass costs the same whatever it carries: a wake-up, two walks over every ENet peer
    // and one over them to flush. So a pass starts no sooner than the service interval after the
    // last one, and the datagrams that came meanwhile share it; relays for the same peer then
    // leave in one datagram.
    const double interval = settings_.serviceIntervalMs / 1000;
    const double since = SteadyNow() - lastPass_;
    if (since < interval)
        std::this_thread::sleep_for(std::chrono::duration<double>(interval - since));
    // A datagram or the time-out: either way the pass runs ENet's timers too.
    enet_uint32 readable = ENET_SOCKET_WAIT_RECEIVE;
    (void)enet_socket_wait(host_->socket, &readable,
                           static_cast<enet_uint32>(std::max(0, timeoutMs)));
    lastPass_ = SteadyNow();
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, 0);
    while (r > 0) {
        const double now = SteadyNow();
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                const PeerId id = nextPeer_++;
                ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                peers_[id] = ev.peer;
                const auto ms = static_cast<enet_uint32>(settings_.peerTimeoutSec * 1000);
                enet_peer_timeout(ev.peer, 0, ms, ms);
                // ENet's packet throttle drops unreliable packets when a round trip takes longer
                // than the last; under load that loses stream values for nothing, since they are
                // small and already one per serialisation. Never slow down.
                enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                             ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
                server_.OnConnect(id, now);
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const PeerId id = IdOf(ev.peer);
                if (id != 0) {
                    const Channel ch = ev.channelID == 0 ? Channel::Reliable : Channel::Stream;
                    server_.OnReceive(id, ch, {ev.packet->data, ev.packet->dataLength}, now);
                }
                enet_packet_destroy(ev.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const PeerId id = IdOf(ev.peer);
                if (id != 0) {
                    peers_.erase(id);
                    ev.peer->data = nullptr;
                    // A goodbye or a time-out; ENet 1.3 reports both alike.
                    server_.OnDisconnect(id, now);
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
        r = enet_host_check_events(host_, &ev);
    }
    server_.Tick(SteadyNow());
    enet_host_flush(host_);
}

void EnetRoomHost::Run() {
    while (!stop_) ServiceOnce(5);
    for (auto& [id, peer] : peers_) enet_peer_disconnect(peer, engine::NetCause::ServerClosed);
    enet_host_flush(host_);
    // Give the goodbyes a moment to leave.
    const double until = SteadyNow() + 0.2;
    ENetEvent ev;
    while (SteadyNow() < until && enet_host_service(host_, &ev, 10) >= 0) {
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
}

void EnetRoomHost::Send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), FlagsFor(channel, bytes.size()));
    if (p && enet_peer_send(it->second, static_cast<enet_uint8>(channel), p) != 0)
        enet_packet_destroy(p);
}

void EnetRoomHost::SendMany(std::span<const PeerId> peers, Channel channel,
                            std::span<const std::uint8_t> bytes) {
    // One packet shared by every receiver; ENet frees it after the last one sent it.
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), FlagsFor(channel, bytes.size()));
    if (!p) return;
    for (PeerId id : peers) {
        auto it = peers_.find(id);
        if (it != peers_.end()) enet_peer_send(it->second, static_cast<enet_uint8>(channel), p);
    }
    if (p->referenceCount == 0) enet_packet_destroy(p);
}

void EnetRoomHost::Disconnect(PeerId peer, std::uint32_t cause) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    ENetPeer* p = it->second;
    p->data = nullptr;  // its disconnect event is no news to the server
    peers_.erase(it);
    enet_peer_disconnect_later(p, cause);
}

}  // namespace roomserver
