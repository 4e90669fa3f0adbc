// The room server's packet decoder and the rules behind it. The input is a run of packets from four
// peers: per packet one byte (peer in the low two bits, channel in bit 2), a 2-byte length and the
// bytes. Every packet goes through the decoder's own checks and then to a live RoomServer, which
// must never crash, whatever the order or content.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/net/RoomProtocol.h"
#include "services/roomserver/RoomServer.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

class NullLink final : public roomserver::PeerLink {
  public:
    void Send(roomserver::PeerId, roomserver::Channel,
              std::span<const std::uint8_t> bytes) override {
        // What the server sends is always a packet its clients can read.
        Check(engine::roomproto::Decode(bytes).has_value());
    }
    void Disconnect(roomserver::PeerId, std::uint32_t) override {}
};

void CheckDecoder(std::span<const std::uint8_t> packet) {
    using namespace engine::roomproto;
    if (auto d = Decode(packet)) {
        // A packet that decodes is the one canonical encoding of its message.
        auto again = Encode(d->type, d->message);
        Check(std::vector<std::uint8_t>(packet.begin(), packet.end()) == again);
    }
    // The relay's check and the decoder agree on every input.
    Check(ValuesWellFormed(packet) == DecodeValues(packet).has_value());
    if (auto values = DecodeValues(packet)) {
        auto back = DecodeValues(EncodeValues(*values));
        Check(back.has_value() && *back == *values);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NullLink link;
    roomserver::RoomServerSettings settings;
    settings.maxUsers = 3;  // the fourth peer meets the user limit
    roomserver::RoomServer server(settings, link);
    double now = 0;
    bool connected[4] = {};
    std::size_t pos = 0;
    while (pos + 3 <= size) {
        const std::uint8_t head = data[pos];
        const std::size_t len = static_cast<std::size_t>(data[pos + 1] << 8 | data[pos + 2]);
        pos += 3;
        const std::size_t n = std::min(len, size - pos);
        std::span<const std::uint8_t> packet(data + pos, n);
        pos += n;
        const int peer = head & 3;
        if (!connected[peer]) {
            server.OnConnect(static_cast<roomserver::PeerId>(peer + 1), now);
            connected[peer] = true;
        }
        CheckDecoder(packet);
        server.OnReceive(static_cast<roomserver::PeerId>(peer + 1),
                         (head & 4) ? roomserver::Channel::Stream : roomserver::Channel::Reliable,
                         packet, now);
        if (head & 8) {  // the peer goes away
            server.OnDisconnect(static_cast<roomserver::PeerId>(peer + 1), now);
            connected[peer] = false;
        }
        now += (head >> 4) * 0.5;  // sometimes long enough for the hello time-out
        server.Tick(now);
    }
    return 0;
}
