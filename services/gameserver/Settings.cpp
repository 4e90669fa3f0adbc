/*
 * Turns the JSON settings file into a ServerSettings, or gives a reason for refusing it.
 * LoadServerSettings passes a reader to the shared file loader, and ReadServerSettings does the
 * work in a fixed order: file values over the struct's defaults, then environment overrides, then
 * the derived rankIndex, then the checks on storage and ranges. The checks come last so that they
 * judge the values the server will really use.
 */
#include "services/gameserver/Settings.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "services/common/SettingsFile.h"

namespace gameserver {

namespace {

// Fills S from the settings object J; "" when they are sound, else why not.
std::string ReadServerSettings(const nlohmann::json& j, const std::filesystem::path& base,
                               ServerSettings& s) {
    // With the file at config/gameserver.json, "data" becomes config/data, while an absolute path
    // is kept as it is.
    auto folder = [&](const std::string& text) {
        std::filesystem::path p(text);
        return p.is_absolute() ? p : base / p;
    };
    std::string why;
    if (!services::ReadHostPort(j, "listen", &s.listenHost, &s.listenPort, &why)) return why;
    s.checkHead = j.value("requestCheckHead", std::string());
    s.checkTail = j.value("requestCheckTail", std::string());
    // An absent or empty dataDir leaves the path empty. Passing the empty text through folder
    // would give the settings folder itself.
    if (auto d = j.value("dataDir", std::string()); !d.empty()) s.dataDir = folder(d);
    s.adorderDir = folder(j.value("adorderDir", std::string("adorder")));
    // The current member value is the fallback, so the defaults live in the struct alone. An
    // absent key takes it, but a value of an incompatible JSON type makes value() throw.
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
    if (!services::ReadHostPort(j, "redis", &s.redisHost, &s.redisPort, &why)) return why;
    s.redisPassword = j.value("redisPassword", s.redisPassword);
    s.redisPrefix = j.value("redisPrefix", s.redisPrefix);
    // These two have no default, so a file without them is refused, as is one where either is
    // empty.
    if (s.checkHead.empty() || s.checkTail.empty()) {
        return "requestCheckHead and requestCheckTail are required";
    }
    // A variable that is set but empty is ignored. Reading it before the storage checks lets
    // ZIPFOOT_POSTGRES alone supply the required connection string.
    if (const char* pg = std::getenv("ZIPFOOT_POSTGRES"); pg && *pg) s.postgres = pg;
    if (const char* pw = std::getenv("ZIPFOOT_REDIS_PASSWORD"); pw && *pw) s.redisPassword = pw;
    // Must follow the reading of storage and precede the rankIndex check. An unknown storage gets
    // "memory" here, but the next check refuses it.
    if (s.rankIndex.empty()) s.rankIndex = s.storage == "postgres" ? "redis" : "memory";
    if (s.storage != "sqlite" && s.storage != "postgres") {
        return "\"storage\" must be \"sqlite\" or \"postgres\"";
    }
    if (s.storage == "postgres" && s.postgres.empty()) {
        return "\"storage\": \"postgres\" needs a \"postgres\" connection string";
    }
    // An index in one process's memory would go stale as soon as another server writes; one
    // built from PostgreSQL needs PostgreSQL.
    if (s.storage == "sqlite" ? s.rankIndex != "memory"
                              : s.rankIndex != "redis" && s.rankIndex != "postgres") {
        return "\"rankIndex\" must be \"memory\" with sqlite, \"redis\" or \"postgres\" with "
               "postgres";
    }
    // Checked with sqlite too, so a bad number is reported even where storage does not need it.
    if (s.postgresConnections < 1 || s.postgresConnections > 256) {
        return "\"postgresConnections\" must be 1..256";
    }
    if (s.threads < 1 || s.threads > 1024) return "\"threads\" must be 1..1024";
    // One row per numeric setting. Double holds any 32-bit integer exactly, so integers and
    // fractions share one check, and name doubles as the key shown in the message.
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
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is
        // refused. Both bounds are allowed: keepAliveSec accepts 1 and 3600.
        if (!(r.value >= r.lo && r.value <= r.hi)) {
            return std::string("\"") + r.name + "\" is out of range";
        }
    }
    return {};
}

}  // namespace

std::optional<ServerSettings> LoadServerSettings(const std::filesystem::path& file,
                                                 std::string* error) {
    return services::LoadSettingsFile<ServerSettings>(
        file, error, [base = file.parent_path()](const nlohmann::json& j, ServerSettings& s) {
            return ReadServerSettings(j, base, s);
        });
}

}  // namespace gameserver
