// The room client's ENet transport: one host with one peer, serviced only from Poll on the main
// thread, so no other thread ever touches it.
#include <enet/enet.h>

#include "engine/net/Address.h"
#include "engine/net/RoomClientImpl.h"

namespace engine {

namespace {

// Goes one way only: no host, then a host with a peer, then a host whose peer is gone. It never
// returns to the start, so a new connection after that needs a new object.
class EnetTransport final : public ClientTransport {
  public:
    EnetTransport() { enet_initialize(); }  // a no-op on POSIX, kept for other systems
    ~EnetTransport() override {
        if (peer_) enet_peer_disconnect_now(peer_, 0);
        if (host_) enet_host_destroy(host_);
    }

    bool Connect(const std::string& address, double timeoutSec) override {
        std::string hostName;
        int port = 0;
        // host_ is not reset once created, so a second Connect is refused. Port 0 passes
        // ParseHostPort but cannot be connected to.
        if (host_ || !ParseHostPort(address, &hostName, &port) || port == 0) return false;
        ENetAddress addr{};
        if (enet_address_set_host(&addr, hostName.c_str()) != 0) return false;
        addr.port = static_cast<enet_uint16>(port);
        // The null address makes a host that accepts no incoming connections; the two zeros leave
        // bandwidth unlimited in both directions.
        host_ = enet_host_create(nullptr, 1, roomproto::kChannelCount, 0, 0);
        if (!host_) return false;
        // Only starts the handshake. Success shows up later as a Connected event from Service.
        peer_ = enet_host_connect(host_, &addr, roomproto::kChannelCount, 0);
        if (!peer_) return false;
        const auto ms = static_cast<enet_uint32>(timeoutSec * 1000);
        // The first 0 keeps ENet's default limit. With 5 seconds, a peer that stops acknowledging
        // is dropped after 5000 ms at the earliest and about 10000 ms at the latest. This holds
        // for the handshake and for the connection after it.
        enet_peer_timeout(peer_, 0, ms, ms * 2);
        return true;
    }

    void Send(roomproto::Channel channel, std::vector<std::uint8_t> bytes) override {
        // Anything sent before the handshake completes is dropped silently, not queued.
        if (!peer_ || peer_->state != ENET_PEER_STATE_CONNECTED) return;
        // Without the fragment flag, ENet would send an unreliable packet too big for one datagram
        // as reliable fragments.
        enet_uint32 flags = channel == roomproto::Channel::Reliable
                                ? ENET_PACKET_FLAG_RELIABLE
                                : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
        // A successful send passes the packet to ENet, which frees it; after a failure it is still
        // ours to destroy.
        if (p && enet_peer_send(peer_, static_cast<enet_uint8>(channel), p) != 0)
            enet_packet_destroy(p);
    }

    void Flush() override {
        if (host_) enet_host_flush(host_);
    }

    void Disconnect() override {
        if (peer_) enet_peer_disconnect_now(peer_, 0);  // sends the goodbye before it returns
        // ENet raises no event for this kind of disconnect, so the pointer is cleared here. Send
        // then does nothing and the destructor does not repeat the goodbye.
        peer_ = nullptr;
    }

    void Service(std::vector<TransportEvent>& out) override {
        if (!host_) return;
        ENetEvent ev;
        // A timeout of 0 returns at once, so the loop drains what is ready and never waits.
        while (host_ && enet_host_service(host_, &ev, 0) > 0) {
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    out.push_back({TransportEvent::Kind::Connected});
                    break;
                case ENET_EVENT_TYPE_RECEIVE: {
                    TransportEvent e;
                    e.kind = TransportEvent::Kind::Received;
                    // Has to agree with Send, which uses the enum's value as the channel number.
                    e.channel = ev.channelID == 0 ? roomproto::Channel::Reliable
                                                  : roomproto::Channel::Stream;
                    e.bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    // A received packet belongs to the receiver, so it is freed here once its
                    // bytes have been copied.
                    enet_packet_destroy(ev.packet);
                    out.push_back(std::move(e));
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT: {
                    TransportEvent e;
                    e.kind = TransportEvent::Kind::Disconnected;
                    e.cause = ev.data;
                    e.timedOut = ev.data == 0;  // the server always gives a cause
                    out.push_back(std::move(e));
                    // ENet has already reset the peer, so it must not be used again. As the host
                    // has no other peer, there is nothing left to collect.
                    peer_ = nullptr;
                    return;
                }
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
    }

  private:
    ENetHost* host_ = nullptr;
    // Points into memory owned by host_, so it must not be used after the host is destroyed.
    ENetPeer* peer_ = nullptr;
};

}  // namespace

// Passes a factory instead of a transport: each call yields a fresh, unconnected one, which
// matters because an EnetTransport cannot connect twice.
std::unique_ptr<RoomClient> MakeEnetRoomClient() {
    return std::make_unique<RoomClientImpl>(
        []() -> std::unique_ptr<ClientTransport> { return std::make_unique<EnetTransport>(); });
}

}  // namespace engine
