/*
 * Turns a JSON settings file into RoomServerSettings and decides whether the values can be used.
 * LoadRoomServerSettings gives LoadSettingsFile a callback that copies each key over the value
 * already in the struct, then runs CheckRoomServerSettings on the whole, so defaults and file
 * values pass the same limits. The callback reports through the string it returns, which stays
 * empty on success.
 */
#include "services/roomserver/Settings.h"

#include "services/common/SettingsFile.h"

namespace roomserver {

bool CheckRoomServerSettings(const RoomServerSettings& s, std::string* error) {
    // Stores the reason only if the caller passed a place for it, and returns false so that each
    // check below is a single return.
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
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(s.serviceIntervalMs >= 0 && s.serviceIntervalMs <= 20))
        return bad("\"serviceIntervalMs\" must be 0..20");
    if (s.messagesPerSecond <= 0 || s.bytesPerSecond <= 0) return bad("rates must be positive");
    if (s.strikeLimit < 1) return bad("\"strikeLimit\" must be at least 1");
    return true;
}

std::optional<RoomServerSettings> LoadRoomServerSettings(const std::filesystem::path& file,
                                                         std::string* error) {
    return services::LoadSettingsFile<RoomServerSettings>(
        file, error, [](const nlohmann::json& j, RoomServerSettings& s) {
            std::string why;
            if (!services::ReadHostPort(j, "listen", &s.listenHost, &s.listenPort, &why))
                return why;
            // value() gives back its second argument when the key is absent, but throws when the
            // key holds a type it cannot convert; this callback does not catch that.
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
            // The bool is not needed: a failed check writes its reason into why, which is returned
            // next.
            CheckRoomServerSettings(s, &why);
            return why;
        });
}

}  // namespace roomserver
