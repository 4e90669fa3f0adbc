/*
 * Keeps a shared picture of which servers have open rooms. The network thread leaves its own
 * numbers in mine_ and players_ and reads elsewhere_, while the worker thread exchanges both with
 * Redis in Pass. mutex_ guards those three fields and is held only to copy or swap them;
 * stopMutex_ guards just the stop flag.
 */
#include "services/roomserver/RoomRegistry.h"

#include <algorithm>

namespace roomserver {

using shared_redis::RedisReply;

namespace {
// A server that stopped publishing for this long is forgotten (its keys expire).
constexpr int kExpireMs = 2000;
}  // namespace

RoomRegistry::RoomRegistry(RegistryOptions options)
    : options_(std::move(options)), redis_(options_.redis) {
    thread_ = std::thread([this] { Run(); });
}

RoomRegistry::~RoomRegistry() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopWake_.notify_all();
    // Joined before the farewell commands, or a pass still running could add this server again
    // after it was removed.
    if (thread_.joinable()) thread_.join();
    // Leave at once rather than when the keys expire.
    redis_.Pipeline({{"SREM", options_.prefix + "roomservers", options_.self},
                     {"DEL", options_.prefix + "rooms:" + options_.self}});
}

void RoomRegistry::Publish(const std::map<std::string, int>& openSeats, int players) {
    std::lock_guard lock(mutex_);
    mine_ = openSeats;
    players_ = players;
}

std::optional<std::string> RoomRegistry::OpenRoomElsewhere(const std::string& gameVersion) {
    std::lock_guard lock(mutex_);
    auto it = elsewhere_.find(gameVersion);
    if (it == elsewhere_.end() || it->second.empty()) return std::nullopt;
    return it->second.front();
}

bool RoomRegistry::Pass() {
    std::map<std::string, int> mine;
    int players = 0;
    {
        // Copied out so that Publish and OpenRoomElsewhere do not wait on mutex_ during the Redis
        // round trips below.
        std::lock_guard lock(mutex_);
        mine = mine_;
        players = players_;
    }
    const std::string servers = options_.prefix + "roomservers";
    const std::string myRooms = options_.prefix + "rooms:" + options_.self;
    std::vector<std::vector<std::string>> cmds;
    cmds.push_back({"SADD", servers, options_.self});
    // The hash is rebuilt from nothing, so a version whose rooms have all filled or closed leaves
    // no old field behind.
    cmds.push_back({"DEL", myRooms});
    // The players field is written even with no open room. Without it the hash would be missing,
    // and the others would take this server for a stopped one.
    std::vector<std::string> hset{"HSET", myRooms, "players", std::to_string(players)};
    for (const auto& [version, seats] : mine) {
        hset.push_back("v:" + version);
        hset.push_back(std::to_string(seats));
    }
    cmds.push_back(hset);
    cmds.push_back({"PEXPIRE", myRooms, std::to_string(kExpireMs)});
    cmds.push_back({"SMEMBERS", servers});
    auto r = redis_.Pipeline(cmds);
    // SMEMBERS was queued last, so its reply is the last one. A failed pass returns before the
    // swap and leaves the previous picture in place.
    if (!r || r->back().kind != RedisReply::Kind::Array) return false;
    std::vector<std::string> others;
    for (const auto& m : r->back().items) {
        if (m.kind == RedisReply::Kind::String && m.text != options_.self) others.push_back(m.text);
    }
    std::vector<std::vector<std::string>> reads;
    for (const auto& o : others) reads.push_back({"HGETALL", options_.prefix + "rooms:" + o});
    std::map<std::string, std::vector<std::pair<int, std::string>>> found;
    std::vector<std::string> gone;
    if (!reads.empty()) {
        auto replies = redis_.Pipeline(reads);
        if (!replies) return false;
        for (std::size_t i = 0; i < others.size(); ++i) {
            const auto& items = (*replies)[i].items;
            if (items.empty()) gone.push_back(others[i]);  // expired: that server has stopped
            for (std::size_t k = 0; k + 1 < items.size(); k += 2) {
                const std::string& field = items[k].text;
                // Fields without the "v:" mark, such as players, are not seat counts.
                if (field.rfind("v:", 0) != 0) continue;
                int seats = std::atoi(items[k + 1].text.c_str());
                if (seats > 0) found[field.substr(2)].emplace_back(seats, others[i]);
            }
        }
    }
    // A server dropped here by mistake comes back with the SADD of its own next pass.
    for (const auto& g : gone) redis_.Command({"SREM", servers, g});
    std::map<std::string, std::vector<std::string>> elsewhere;
    for (auto& [version, list] : found) {
        // Fewest free seats first, then by address so that ties have a fixed order: 3 seats at A,
        // 1 at C and 1 at B give B, C, A.
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        for (auto& [seats, address] : list) elsewhere[version].push_back(address);
    }
    {
        std::lock_guard lock(mutex_);
        elsewhere_ = std::move(elsewhere);
    }
    passes_.fetch_add(1);
    return true;
}

void RoomRegistry::Run() {
    std::unique_lock lock(stopMutex_);
    while (!stopping_) {
        lock.unlock();
        Pass();
        lock.lock();
        // The lock is free during a pass, so a stop may be set then; the predicate is tested
        // before sleeping and catches it.
        stopWake_.wait_for(lock, options_.every, [&] { return stopping_; });
    }
}

}  // namespace roomserver
