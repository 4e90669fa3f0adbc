#pragma once
// Opens the store and the rankings the settings name: SQLite with the in-memory index (one
// server), or PostgreSQL with the Redis index or plain queries (several servers).
#include <memory>
#include <optional>
#include <string>

#include "services/gameserver/Rankings.h"
#include "services/gameserver/Settings.h"
#include "services/gameserver/Store.h"
#include "services/redis/RedisClient.h"

namespace gameserver {

struct Backends {
    std::shared_ptr<GameStore> store;
    std::shared_ptr<Rankings> rankings;  // null: the server's own in-memory index
    // The Redis the servers share (with the Redis index): also for their "rand" values and
    // win paces. Null otherwise.
    std::shared_ptr<shared_redis::RedisClient> redis;
};

// Empty with a reason when the store cannot be opened. Redis being unreachable is no reason: the
// rankings then read from PostgreSQL until it answers.
std::optional<Backends> OpenBackends(const ServerSettings& settings, std::string* error);

}  // namespace gameserver
