/*
 * Claims "rand" values and checks win paces in Redis on behalf of several servers. Admit picks a
 * plain SET when there is no rise and the kRise script when there is one, then maps the reply to a
 * verdict. PaceStarts writes the same pace key that the script reads. Each reply also passes
 * through Answered, which keeps the degraded_ flag and the failure count that Status reports.
 */
#include "services/gameserver/SharedGuard.h"

#include <algorithm>
#include <cmath>

#include "services/redis/RedisScript.h"

namespace gameserver {

using shared_redis::RedisReply;

namespace {

// KEYS: the "rand" key, the player's pace key.
// ARGV: window ms, held, offered, now s, burst, ms per win, this server's since, pace memory s.
// Returns 0 taken, 1 a replay, 2 too fast; the pace is the one WinPace keeps.
const shared_redis::RedisScript kRise(R"lua(
local since = tonumber(ARGV[7])
local shared = redis.call('GET', KEYS[2])
if shared then since = math.max(since, tonumber(shared)) end
local now = tonumber(ARGV[4])
if since > 0 then
  local runs = math.floor(math.max(now - since, 0) * 1000 / tonumber(ARGV[6]))
  if tonumber(ARGV[3]) > tonumber(ARGV[2]) + tonumber(ARGV[5]) + runs then return 2 end
end
if not redis.call('SET', KEYS[1], '1', 'NX', 'PX', ARGV[1]) then return 1 end
redis.call('SET', KEYS[2], tostring(math.max(since, now)), 'EX', ARGV[8])
return 0
)lua");

}  // namespace

// The numbers are turned into text once, as command arguments. Redis refuses an expiry of zero,
// and the script divides by the milliseconds per win, hence the minimum of 1: 0.0004 seconds per
// win rounds to 0 and becomes 1. options_ must stay declared before the strings, which are
// computed from it.
SharedGuard::SharedGuard(std::shared_ptr<shared_redis::RedisClient> redis,
                         SharedGuardOptions options)
    : redis_(std::move(redis)),
      options_(std::move(options)),
      windowMs_(std::to_string(std::max<std::int64_t>(options_.window.count(), 1))),
      paceSeconds_(std::to_string(std::max<std::int64_t>(options_.paceMemory.count(), 1))),
      msPerWin_(std::to_string(std::max<std::int64_t>(
          static_cast<std::int64_t>(std::llround(options_.secondsPerWin * 1000)), 1))),
      burst_(std::to_string(std::max(options_.burst, 0))) {}

// Each pair of hex digits becomes one byte: "3f" gives 3 * 16 + 15 = 63. The digits are not
// checked, so the text must already be a lowercase GUID. The key can contain zero bytes and must
// be handled by its length.
std::string SharedRandKey(const std::string& prefix, std::string_view rand) {
    std::string key = prefix;
    key += "rand:";
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    int high = -1;
    for (char c : rand) {
        if (c == '-') continue;
        if (high < 0) {
            high = digit(c);
        } else {
            key += static_cast<char>(high * 16 + digit(c));
            high = -1;
        }
    }
    return key;
}

std::string SharedPaceKey(const std::string& prefix, UserId user) {
    return prefix + "pace:" + std::to_string(user);
}

void SharedGuard::Answered(bool answered) {
    if (answered) {
        // The plain load spares the healthy path an atomic write. The exchange lets just one of
        // several threads log the change.
        if (degraded_.load(std::memory_order_relaxed) && degraded_.exchange(false) &&
            options_.log) {
            options_.log(
                "shared guard: Redis answers again; rand values and win paces are "
                "shared with the other servers again");
        }
        return;
    }
    unanswered_.fetch_add(1, std::memory_order_relaxed);
    if (!degraded_.exchange(true) && options_.log) {
        options_.log(
            "shared guard: Redis does not answer; until it does, this server refuses "
            "the replays it saw itself and keeps its own win pace");
    }
}

SharedGuard::Verdict SharedGuard::Admit(std::string_view rand, const WinRise* rise,
                                        std::int64_t localSince) {
    if (!rise) {
        auto r = redis_->Command(
            {"SET", SharedRandKey(options_.prefix, rand), "1", "NX", "PX", windowMs_});
        // Nil means NX found the key already there, a replay; a status means it was set. An error
        // reply counts as unanswered.
        const bool answered = r && (r->IsNil() || r->kind == RedisReply::Kind::Status);
        Answered(answered);
        if (!answered) return Verdict::Unanswered;
        return r->IsNil() ? Verdict::Replayed : Verdict::Fresh;
    }
    // With 10 seconds since the last rise, 2000 ms per win, burst 2 and 10 wins held, the script
    // allows 10 + 2 + 5 = 17; 18 is too fast. A since of 0 skips the pace check. The pace is
    // tested before the "rand" is taken, so a refused rise leaves that value unused.
    auto r = kRise.Run(
        *redis_, {SharedRandKey(options_.prefix, rand), SharedPaceKey(options_.prefix, rise->user)},
        {windowMs_, std::to_string(rise->held), std::to_string(rise->offered),
         std::to_string(rise->now), burst_, msPerWin_, std::to_string(localSince), paceSeconds_});
    const bool answered =
        r && r->kind == RedisReply::Kind::Integer && r->integer >= 0 && r->integer <= 2;
    Answered(answered);
    if (!answered) return Verdict::Unanswered;
    return r->integer == 0   ? Verdict::Fresh
           : r->integer == 1 ? Verdict::Replayed
                             : Verdict::TooFast;
}

// Overwrites any earlier pace for this user. A failure reaches the caller only through Status and
// the log.
void SharedGuard::PaceStarts(UserId user, std::int64_t now) {
    auto r = redis_->Command(
        {"SET", SharedPaceKey(options_.prefix, user), std::to_string(now), "EX", paceSeconds_});
    Answered(r && r->kind == RedisReply::Kind::Status);
}

nlohmann::json SharedGuard::Status() const {
    return {{"degraded", degraded_.load()}, {"unanswered", unanswered_.load()}};
}

}  // namespace gameserver
