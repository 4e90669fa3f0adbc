#include "services/roomserver/Settings.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/net/Address.h"

namespace roomserver {

bool CheckRoomServerSettings(const RoomServerSettings& s, std::string* error) {
    auto bad = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (s.listenPort < 0 || s.listenPort > 65535) return bad("the listen port must be 0..65535");
    // ENet numbers its peers in 12 bits; a few slots stay free to tell those over the limit why.
    if (s.maxUsers < 1 || s.maxUsers > 4000) return bad("\"maxUsers\" must be 1..4000");
    if (s.maxRooms < 1) return bad("\"maxRooms\" must be at least 1");
    if (s.maxObjectsPerPlayer < 1 || s.maxObjectsPerPlayer > 999)
        return bad("\"maxObjectsPerPlayer\" must be 1..999");
    if (s.helloTimeoutSec <= 0 || s.peerTimeoutSec <= 0) return bad("time-outs must be positive");
    if (s.roomSilenceSec < 0) return bad("\"roomSilenceSec\" must be 0 or more");
    if (s.botWaitSec < 0) return bad("\"botWaitSec\" must be 0 or more");
    if (!(s.serviceIntervalMs >= 0 && s.serviceIntervalMs <= 20))
        return bad("\"serviceIntervalMs\" must be 0..20");
    if (s.messagesPerSecond <= 0 || s.bytesPerSecond <= 0) return bad("rates must be positive");
    if (s.strikeLimit < 1) return bad("\"strikeLimit\" must be at least 1");
    return true;
}

std::optional<RoomServerSettings> LoadRoomServerSettings(const std::filesystem::path& file,
                                                         std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<RoomServerSettings> {
        if (error) *error = file.string() + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(file);
    if (!in) return fail("cannot read");
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return fail("not a JSON object");
    RoomServerSettings s;
    try {
        if (j.contains("listen") &&
            !engine::ParseHostPort(j["listen"].get<std::string>(), &s.listenHost, &s.listenPort))
            return fail("\"listen\" must be HOST:PORT");
        s.maxUsers = j.value("maxUsers", s.maxUsers);
        s.maxRooms = j.value("maxRooms", s.maxRooms);
        s.maxObjectsPerPlayer = j.value("maxObjectsPerPlayer", s.maxObjectsPerPlayer);
        s.helloTimeoutSec = j.value("helloTimeoutSec", s.helloTimeoutSec);
        s.peerTimeoutSec = j.value("peerTimeoutSec", s.peerTimeoutSec);
        s.serviceIntervalMs = j.value("serviceIntervalMs", s.serviceIntervalMs);
        s.messagesPerSecond = j.value("messagesPerSecond", s.messagesPerSecond);
        s.bytesPerSecond = j.value("bytesPerSecond", s.bytesPerSecond);
        s.strikeLimit = j.value("strikeLimit", s.strikeLimit);
        s.roomSilenceSec = j.value("roomSilenceSec", s.roomSilenceSec);
        s.botWaitSec = j.value("botWaitSec", s.botWaitSec);
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    std::string why;
    if (!CheckRoomServerSettings(s, &why)) return fail(why);
    return s;
}

}  // namespace roomserver
