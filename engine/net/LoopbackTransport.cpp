/*
 * Joins room clients and a server side through one State, which the hub and its transports share.
 * What a client sends is a direct call into the server side; what the server sends is appended to
 * the inbox of that peer's transport and waits there until Service drains it. A peer counts as
 * connected while the map holds its inbox, so either side ends a connection by erasing that entry.
 */
#include "engine/net/LoopbackTransport.h"

#include <map>
#include <vector>

#include "engine/net/RoomClientImpl.h"

namespace engine {

// The map points at vectors that live inside the transports, so an entry must be gone before its
// transport is; the transport's destructor sees to that through Close.
struct LoopbackHub::State {
    ServerSide* server = nullptr;
    PeerId nextPeer = 1;
    // What each connected client has yet to collect.
    std::map<PeerId, std::vector<TransportEvent>*> inboxes;
};

namespace {

class LoopbackTransport final : public ClientTransport {
  public:
    explicit LoopbackTransport(std::shared_ptr<LoopbackHub::State> hub) : hub_(std::move(hub)) {}
    ~LoopbackTransport() override { Close(); }

    bool Connect(const std::string&, double) override {
        if (peer_ != 0) return false;
        // With no server attached the call still succeeds, and the failure follows as a timed-out
        // Disconnected event at the next Service. peer_ stays 0, so Connect can be tried again.
        if (!hub_->server) {
            inbox_.push_back({TransportEvent::Kind::Disconnected, {}, {}, 0, true});
            return true;
        }
        peer_ = hub_->nextPeer++;
        // The inbox is entered before OnPeerConnect runs, so the server can answer from inside
        // that call; its answer then lands behind the Connected event.
        hub_->inboxes[peer_] = &inbox_;
        inbox_.push_back({TransportEvent::Kind::Connected});
        hub_->server->OnPeerConnect(peer_);
        return true;
    }
    void Send(roomproto::Channel channel, std::vector<std::uint8_t> bytes) override {
        // After the hub ended the connection peer_ is still set, but the inbox entry is gone and
        // the bytes are dropped.
        if (peer_ != 0 && hub_->inboxes.count(peer_) && hub_->server)
            hub_->server->OnPeerReceive(peer_, channel, bytes);
    }
    void Disconnect() override {
        if (peer_ == 0) return;
        Close();
        inbox_.push_back({TransportEvent::Kind::Disconnected});
    }
    void Service(std::vector<TransportEvent>& out) override {
        for (auto& e : inbox_) out.push_back(std::move(e));
        inbox_.clear();
    }

  private:
    void Close() {
        if (peer_ == 0) return;
        // peer_ is cleared before the server hears of it, so a second Close from within
        // OnPeerDisconnect finds nothing to do.
        const LoopbackHub::PeerId p = peer_;
        peer_ = 0;
        // After the server ended it, the server knows already.
        if (hub_->inboxes.erase(p) > 0 && hub_->server) hub_->server->OnPeerDisconnect(p);
    }

    std::shared_ptr<LoopbackHub::State> hub_;
    LoopbackHub::PeerId peer_ = 0;
    std::vector<TransportEvent> inbox_;
};

}  // namespace

LoopbackHub::LoopbackHub() : state_(std::make_shared<State>()) {}
LoopbackHub::~LoopbackHub() {
    // Transports keep the State alive and may outlive the hub; a null server stops them from
    // calling into it.
    state_->server = nullptr;
}

void LoopbackHub::Attach(ServerSide* server) {
    state_->server = server;
}

std::unique_ptr<ClientTransport> LoopbackHub::NewTransport() {
    return std::make_unique<LoopbackTransport>(state_);
}

std::unique_ptr<RoomClient> LoopbackHub::NewClient() {
    auto st = state_;
    return std::make_unique<RoomClientImpl>([st]() -> std::unique_ptr<ClientTransport> {
        return std::make_unique<LoopbackTransport>(st);
    });
}

void LoopbackHub::Send(PeerId peer, roomproto::Channel channel,
                       std::span<const std::uint8_t> bytes) {
    auto it = state_->inboxes.find(peer);
    if (it == state_->inboxes.end()) return;
    it->second->push_back(
        {TransportEvent::Kind::Received, channel, {bytes.begin(), bytes.end()}, 0, false});
}

void LoopbackHub::Disconnect(PeerId peer, std::uint32_t cause) {
    auto it = state_->inboxes.find(peer);
    if (it == state_->inboxes.end()) return;
    it->second->push_back({TransportEvent::Kind::Disconnected, {}, {}, cause, false});
    state_->inboxes.erase(it);  // the server side cleans up on its own
}

int LoopbackHub::PeerCount() const {
    return static_cast<int>(state_->inboxes.size());
}

}  // namespace engine
