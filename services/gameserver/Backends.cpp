/*
 * Turns the settings into a store and, for PostgreSQL, a rankings object that reads through the
 * same store's Readers(). With SQLite both `rankings` and `redis` stay null. Any storage name
 * other than "postgres" leads to SQLite.
 */
#include "services/gameserver/Backends.h"

#include "services/gameserver/PostgresRankings.h"
#include "services/gameserver/PostgresStore.h"
#include "services/gameserver/RedisRankings.h"
#include "services/gameserver/SqliteStore.h"

namespace gameserver {

std::optional<Backends> OpenBackends(const ServerSettings& settings, std::string* error) {
    Backends b;
    if (settings.storage == "postgres") {
        auto pg = std::shared_ptr<PostgresStore>(
            PostgresStore::Open(settings.postgres, settings.postgresConnections, error));
        if (!pg) return std::nullopt;
        b.store = pg;
        if (settings.rankIndex == "redis") {
            shared_redis::RedisOptions ro;
            ro.host = settings.redisHost;
            ro.port = settings.redisPort;
            ro.password = settings.redisPassword;
            ro.connections = settings.threads + 2;
            auto reads = std::make_shared<shared_redis::RedisClient>(ro);
            RedisIndexOptions io;
            io.prefix = settings.redisPrefix;
            // The same options are reused for a second client: one connection with a 60-second
            // timeout for bulk work, apart from the client that serves reads. These changes must
            // come after `reads` is built, which keeps its own connection count.
            ro.timeout = std::chrono::seconds(60);
            ro.connections = 1;
            io.bulk = std::make_shared<shared_redis::RedisClient>(ro);
            b.rankings = std::make_shared<RedisRankings>(reads, pg->Readers(), io);
            b.redis = reads;
        } else {
            b.rankings = std::make_shared<PostgresRankings>(pg->Readers());
        }
        return b;
    }
    std::error_code ec;
    // The error code keeps a failure from throwing; whether the folder is usable is decided by
    // Open below.
    std::filesystem::create_directories(settings.dataDir, ec);
    auto sqlite = SqliteStore::Open(DatabaseFile(settings.dataDir), error);
    if (!sqlite) return std::nullopt;
    b.store = std::shared_ptr<SqliteStore>(std::move(sqlite));
    return b;
}

}  // namespace gameserver
