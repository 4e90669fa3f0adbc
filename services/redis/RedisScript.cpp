/*
 * Calls a script by its remembered digest, sending the full text only when no digest is known or
 * Redis answers NOSCRIPT. The lock covers just the digest, never a call to Redis, so threads may
 * load the same text twice, which yields the same digest.
 */
#include "services/redis/RedisScript.h"

namespace shared_redis {

std::optional<RedisReply> RedisScript::Run(RedisClient& redis, const std::vector<std::string>& keys,
                                           const std::vector<std::string>& args) const {
    std::string known;
    {
        std::lock_guard lock(mutex_);
        known = sha_;
    }
    auto call = [&](const char* verb, const std::string& body) {
        std::vector<std::string> cmd{verb, body, std::to_string(keys.size())};
        cmd.insert(cmd.end(), keys.begin(), keys.end());
        cmd.insert(cmd.end(), args.begin(), args.end());
        return redis.Command(cmd);
    };
    if (!known.empty()) {
        auto r = call("EVALSHA", known);
        // Only an error starting with NOSCRIPT leads to a reload; other results go straight to the
        // caller.
        if (!r || !r->IsError() || r->text.rfind("NOSCRIPT", 0) != 0) return r;
    }
    auto loaded = redis.Command({"SCRIPT", "LOAD", text_});
    if (!loaded || loaded->kind != RedisReply::Kind::String) return loaded;
    {
        std::lock_guard lock(mutex_);
        sha_ = loaded->text;
    }
    return call("EVALSHA", loaded->text);
}

}  // namespace shared_redis
