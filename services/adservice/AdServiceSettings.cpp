/*
 * Reads the advert service's settings from JSON and checks their ranges. The loader lays the
 * file's values over the defaults and then runs the same check that AdService::Start runs, so
 * settings built in code are held to the same limits.
 */
#include "services/adservice/AdServiceSettings.h"

#include "services/common/SettingsFile.h"

namespace adservice {

bool CheckAdServiceSettings(const AdServiceSettings& s, std::string* error) {
    // Lets each check fail in one statement; error may be null.
    auto bad = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (s.listenPort < 0 || s.listenPort > 65535) return bad("the listen port must be 0..65535");
    if (s.rewardSeconds < 1 || s.rewardSeconds > 60) return bad("\"rewardSeconds\" must be 1..60");
    if (s.closeAfterSec < 0 || s.closeAfterSec > 30) return bad("\"closeAfterSec\" must be 0..30");
    for (const auto& [id, n] : s.networks) {
        // A network may be left out of the map, but no id besides these three may be in it.
        if (id != 6 && id != 7 && id != 9) return bad("networks are 6, 7 and 9");
        const std::string name = "network " + std::to_string(id) + ": ";
        if (n.fillPercent < 0 || n.fillPercent > 100) return bad(name + "fillPercent 0..100");
        if (n.failurePercent < 0 || n.failurePercent > 100)
            return bad(name + "failurePercent 0..100");
        if (n.latencyMs < 0 || n.latencyMs > 10000) return bad(name + "latencyMs 0..10000");
    }
    return true;
}

std::optional<AdServiceSettings> LoadAdServiceSettings(const std::filesystem::path& file,
                                                       std::string* error) {
    return services::LoadSettingsFile<AdServiceSettings>(
        file, error, [](const nlohmann::json& j, AdServiceSettings& s) -> std::string {
            std::string why;
            if (!services::ReadHostPort(j, "listen", &s.listenHost, &s.listenPort, &why))
                return why;
            s.seed = j.value("seed", s.seed);
            s.rewardSeconds = j.value("rewardSeconds", s.rewardSeconds);
            s.closeAfterSec = j.value("closeAfterSec", s.closeAfterSec);
            // j is const, and operator[] on a const object needs the key to exist.
            if (j.contains("networks")) {
                const nlohmann::json& nets = j["networks"];
                if (!nets.is_object()) return "\"networks\" must be an object";
                for (auto it = nets.begin(); it != nets.end(); ++it) {
                    int id = 0;
                    try {
                        id = std::stoi(it.key());
                    } catch (...) {
                        return "network ids are numbers";
                    }
                    // Starts from the values already there, so {"7": {"fillPercent": 50}} changes
                    // that one number and leaves networks 6 and 9 alone. An id such as 8 is stored
                    // too and then refused by the check below.
                    NetworkBehaviour b = s.networks.count(id) ? s.networks[id] : NetworkBehaviour{};
                    b.fillPercent = it.value().value("fillPercent", b.fillPercent);
                    b.latencyMs = it.value().value("latencyMs", b.latencyMs);
                    b.failurePercent = it.value().value("failurePercent", b.failurePercent);
                    s.networks[id] = b;
                }
            }
            // The result can be dropped because why carries it: still empty when everything is in
            // range.
            CheckAdServiceSettings(s, &why);
            return why;
        });
}

}  // namespace adservice
