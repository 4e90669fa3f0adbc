#include "services/adservice/AdServiceSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/net/Address.h"

namespace adservice {

bool CheckAdServiceSettings(const AdServiceSettings& s, std::string* error) {
    auto bad = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (s.listenPort < 0 || s.listenPort > 65535) return bad("the listen port must be 0..65535");
    if (s.rewardSeconds < 1 || s.rewardSeconds > 60) return bad("\"rewardSeconds\" must be 1..60");
    if (s.closeAfterSec < 0 || s.closeAfterSec > 30) return bad("\"closeAfterSec\" must be 0..30");
    for (const auto& [id, n] : s.networks) {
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
    auto fail = [&](const std::string& why) -> std::optional<AdServiceSettings> {
        if (error) *error = file.string() + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(file);
    if (!in) return fail("cannot read");
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return fail("not a JSON object");
    AdServiceSettings s;
    try {
        if (j.contains("listen") &&
            !engine::ParseHostPort(j["listen"].get<std::string>(), &s.listenHost, &s.listenPort))
            return fail("\"listen\" must be HOST:PORT");
        s.seed = j.value("seed", s.seed);
        s.rewardSeconds = j.value("rewardSeconds", s.rewardSeconds);
        s.closeAfterSec = j.value("closeAfterSec", s.closeAfterSec);
        if (j.contains("networks")) {
            const nlohmann::json& nets = j["networks"];
            if (!nets.is_object()) return fail("\"networks\" must be an object");
            for (auto it = nets.begin(); it != nets.end(); ++it) {
                int id = 0;
                try {
                    id = std::stoi(it.key());
                } catch (...) {
                    return fail("network ids are numbers");
                }
                NetworkBehaviour b = s.networks.count(id) ? s.networks[id] : NetworkBehaviour{};
                b.fillPercent = it.value().value("fillPercent", b.fillPercent);
                b.latencyMs = it.value().value("latencyMs", b.latencyMs);
                b.failurePercent = it.value().value("failurePercent", b.failurePercent);
                s.networks[id] = b;
            }
        }
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    std::string why;
    if (!CheckAdServiceSettings(s, &why)) return fail(why);
    return s;
}

}  // namespace adservice
