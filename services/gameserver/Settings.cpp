#include "services/gameserver/Settings.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "services/gameserver/Form.h"

namespace gameserver {

bool ParseListen(const std::string& text, std::string* host, int* port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    auto p = ParseInt(std::string_view(text).substr(colon + 1), 0, 65535);
    if (!p) return false;
    *host = text.substr(0, colon);
    *port = static_cast<int>(*p);
    return true;
}

std::optional<ServerSettings> LoadServerSettings(const std::filesystem::path& file,
                                                 std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ServerSettings> {
        if (error) *error = file.string() + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(file);
    if (!in) return fail("cannot read");
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return fail("not a JSON object");
    ServerSettings s;
    auto base = file.parent_path();
    auto folder = [&](const std::string& text) {
        std::filesystem::path p(text);
        return p.is_absolute() ? p : base / p;
    };
    try {
        if (j.contains("listen") &&
            !ParseListen(j["listen"].get<std::string>(), &s.listenHost, &s.listenPort)) {
            return fail("\"listen\" must be HOST:PORT");
        }
        s.checkHead = j.value("requestCheckHead", std::string());
        s.checkTail = j.value("requestCheckTail", std::string());
        if (auto d = j.value("dataDir", std::string()); !d.empty()) s.dataDir = folder(d);
        s.adorderDir = folder(j.value("adorderDir", std::string("adorder")));
        s.threads = j.value("threads", s.threads);
        s.keepAliveSec = j.value("keepAliveSec", s.keepAliveSec);
        s.requestDeadlineMs = j.value("requestDeadlineMs", s.requestDeadlineMs);
        s.maxConnections = j.value("maxConnections", s.maxConnections);
        s.maxBodyKB = j.value("maxBodyKB", s.maxBodyKB);
        s.newUsersPerSecond = j.value("newUsersPerSecond", s.newUsersPerSecond);
        s.newUserBurst = j.value("newUserBurst", s.newUserBurst);
        s.replayMemory = j.value("replayMemory", s.replayMemory);
        s.replayWindowSec = j.value("replayWindowSec", s.replayWindowSec);
        s.winBurst = j.value("winBurst", s.winBurst);
        s.logRequests = j.value("logRequests", s.logRequests);
        s.logSampleEvery = j.value("logSampleEvery", s.logSampleEvery);
        s.storage = j.value("storage", s.storage);
        s.postgres = j.value("postgres", s.postgres);
        s.postgresConnections = j.value("postgresConnections", s.postgresConnections);
        s.rankIndex = j.value("rankIndex", s.rankIndex);
        if (j.contains("redis") &&
            !ParseListen(j["redis"].get<std::string>(), &s.redisHost, &s.redisPort)) {
            return fail("\"redis\" must be HOST:PORT");
        }
        s.redisPassword = j.value("redisPassword", s.redisPassword);
        s.redisPrefix = j.value("redisPrefix", s.redisPrefix);
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    if (s.checkHead.empty() || s.checkTail.empty()) {
        return fail("requestCheckHead and requestCheckTail are required");
    }
    if (const char* pg = std::getenv("ZIPFOOT_POSTGRES"); pg && *pg) s.postgres = pg;
    if (const char* pw = std::getenv("ZIPFOOT_REDIS_PASSWORD"); pw && *pw) s.redisPassword = pw;
    if (s.rankIndex.empty()) s.rankIndex = s.storage == "postgres" ? "redis" : "memory";
    if (s.storage != "sqlite" && s.storage != "postgres") {
        return fail("\"storage\" must be \"sqlite\" or \"postgres\"");
    }
    if (s.storage == "postgres" && s.postgres.empty()) {
        return fail("\"storage\": \"postgres\" needs a \"postgres\" connection string");
    }
    // An index in one process's memory would go stale as soon as another server writes; one
    // built from PostgreSQL needs PostgreSQL.
    if (s.storage == "sqlite" ? s.rankIndex != "memory"
                              : s.rankIndex != "redis" && s.rankIndex != "postgres") {
        return fail(
            "\"rankIndex\" must be \"memory\" with sqlite, \"redis\" or \"postgres\" "
            "with postgres");
    }
    if (s.postgresConnections < 1 || s.postgresConnections > 256) {
        return fail("\"postgresConnections\" must be 1..256");
    }
    if (s.threads < 1 || s.threads > 1024) return fail("\"threads\" must be 1..1024");
    struct Range {
        const char* name;
        double value, lo, hi;
    };
    for (const Range& r : {Range{"keepAliveSec", double(s.keepAliveSec), 1, 3600},
                           Range{"requestDeadlineMs", double(s.requestDeadlineMs), 50, 600000},
                           Range{"maxConnections", double(s.maxConnections), 1, 1000000},
                           Range{"maxBodyKB", double(s.maxBodyKB), 1, 1024},
                           Range{"newUsersPerSecond", s.newUsersPerSecond, 0.001, 1e6},
                           Range{"newUserBurst", s.newUserBurst, 1, 1e6},
                           Range{"replayMemory", double(s.replayMemory), 1000, 100000000},
                           Range{"replayWindowSec", double(s.replayWindowSec), 10, 86400},
                           Range{"winBurst", double(s.winBurst), 0, 1000000},
                           Range{"logSampleEvery", double(s.logSampleEvery), 1, 1000000}}) {
        if (!(r.value >= r.lo && r.value <= r.hi)) {
            return fail(std::string("\"") + r.name + "\" is out of range");
        }
    }
    return s;
}

}  // namespace gameserver
