/*
 * Sends Redis commands in batches over pooled hiredis connections and copies the replies into
 * plain values. A single command is a batch of one: it borrows a connection, queues its commands,
 * reads one reply for each and gives the connection back. Failures end in Return, which empties
 * the pool and starts a pause during which no new connection is opened. The mutex guards only the
 * pool, so waits on the network happen outside it.
 */
#include "services/redis/RedisClient.h"

#include <hiredis/hiredis.h>

namespace shared_redis {

namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

timeval ToTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    // The remainder keeps tv_usec below one million: 1250 ms becomes 1 s and 250000 us.
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

RedisReply Convert(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.kind = RedisReply::Kind::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
            out.kind = RedisReply::Kind::String;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            out.kind = RedisReply::Kind::Status;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.kind = RedisReply::Kind::Error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.kind = RedisReply::Kind::Array;
            for (std::size_t i = 0; i < r->elements; ++i)
                out.items.push_back(Convert(r->element[i]));
            break;
        // A nil reply, like a type not listed above, keeps the default kind, Nil.
        default:
            break;
    }
    return out;
}

void Append(redisContext* c, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    // The explicit lengths let arguments hold spaces or zero bytes. hiredis copies the formatted
    // command into its output buffer, so argv and lens may go away before anything is sent.
    redisAppendCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data());
}

}  // namespace

RedisClient::RedisClient(RedisOptions options) : options_(std::move(options)) {}

RedisClient::~RedisClient() {
    for (auto* c : idle_) redisFree(c);
}

bool RedisClient::Reachable() const {
    return NowNs() >= pausedUntilNs_.load();
}

redisContext* RedisClient::Borrow() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto* c = idle_.back();
            idle_.pop_back();
            return c;
        }
    }
    // Checked only once the pool is empty: an idle connection is used even during the pause.
    if (!Reachable()) return nullptr;
    redisContext* c =
        redisConnectWithTimeout(options_.host.c_str(), options_.port, ToTimeval(options_.timeout));
    if (!c || c->err) {
        if (c) redisFree(c);
        // There is no connection to give back; this counts the failure and starts the pause.
        Return(nullptr, false);
        return nullptr;
    }
    redisSetTimeout(c, ToTimeval(options_.timeout));
    if (!options_.password.empty()) {
        auto* r = static_cast<redisReply*>(
            redisCommand(c, "AUTH %b", options_.password.data(), options_.password.size()));
        bool ok = r && r->type != REDIS_REPLY_ERROR;
        if (r) freeReplyObject(r);
        if (!ok) {
            redisFree(c);
            Return(nullptr, false);
            return nullptr;
        }
    }
    return c;
}

void RedisClient::Return(redisContext* c, bool healthy) {
    if (!healthy) {
        if (c) redisFree(c);
        failures_.fetch_add(1);
        pausedUntilNs_.store(NowNs() + std::chrono::nanoseconds(options_.retryAfter).count());
        // The other idle connections went to the same server: drop them too.
        std::lock_guard lock(mutex_);
        for (auto* idle : idle_) redisFree(idle);
        idle_.clear();
        return;
    }
    std::lock_guard lock(mutex_);
    // Borrow never waits for a free connection, so more than this limit can be open at once. With
    // a limit of 4 and six returned together, two are closed here.
    if (static_cast<int>(idle_.size()) < options_.connections) {
        idle_.push_back(c);
    } else {
        redisFree(c);
    }
}

std::optional<RedisReply> RedisClient::Command(const std::vector<std::string>& args) {
    auto replies = Pipeline({args});
    if (!replies || replies->empty()) return std::nullopt;
    return std::move(replies->front());
}

std::optional<std::vector<RedisReply>> RedisClient::Pipeline(
    const std::vector<std::vector<std::string>>& commands) {
    redisContext* c = Borrow();
    if (!c) return std::nullopt;
    for (const auto& cmd : commands) Append(c, cmd);
    std::vector<RedisReply> out;
    out.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        // Replies read so far are dropped, yet Redis may already have run some of the commands. An
        // error reply does not come this way: it is converted like the others and the connection
        // stays in use.
        if (redisGetReply(c, &raw) != REDIS_OK || !raw) {
            if (raw) freeReplyObject(raw);
            Return(c, false);
            return std::nullopt;
        }
        out.push_back(Convert(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
    Return(c, true);
    return out;
}

}  // namespace shared_redis
