#pragma once
// What the game server keeps. SQLite implements it on one machine; PostgreSQL implements it for
// several servers on several machines.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

using UserId = std::uint32_t;  // issued sequentially from 1, never above INT32_MAX

enum class Board { Time = 0, Wins = 1 };

struct NewUser {
    std::string os;
    std::string device;
    bool langJp = false;
};

struct LoginRecord {
    UserId user = 0;
    std::int32_t playCount = 0;
    std::int32_t coins = 0;
    std::int32_t levels = 0;
};

struct CoinRecord {
    UserId user = 0;
    std::int32_t kind = 0;
    std::int64_t tick = 0;
    std::int32_t amount = 0;
};

struct DrinkRecord {
    UserId user = 0;
    std::int64_t tick = 0;
    std::int32_t amount = 0;
};

struct Present {
    std::int64_t seq = 0;
    UserId user = 0;
    std::int32_t coins = 0;
    std::int32_t drinks = 0;
    std::string message;
};

// A player as the rankings need it at start-up.
struct PlayerRow {
    UserId id = 0;
    std::optional<std::int32_t> timeScore;
    std::optional<std::int32_t> winScore;
    std::string name;
    // When the win count last rose, or the player was created (seconds since the epoch).
    std::int64_t winSince = 0;
};

// Every method is safe to call from several threads at once. A false / empty result means the
// write did not happen (a storage failure, or the entry does not exist where that is stated).
class GameStore {
  public:
    virtual ~GameStore() = default;

    virtual std::optional<UserId> CreateUser(const NewUser& user) = 0;
    // Highest id issued so far (0 when there are no users).
    virtual UserId MaxUserId() = 0;
    // True when other servers create players in the same store, so an id above the highest
    // this server has seen must be looked up before it is refused.
    virtual bool SharedWithOtherServers() const { return false; }
    virtual bool AddLogin(const LoginRecord& record) = 0;
    // Stores score unless the stored one is already at least as good (a win count also
    // records when it rose).
    virtual bool OfferScore(Board board, UserId user, std::int32_t score) = 0;
    virtual bool SetName(UserId user, const std::string& name) = 0;
    virtual bool AddCoinRecord(const CoinRecord& record) = 0;
    virtual bool AddDrinkRecord(const DrinkRecord& record) = 0;

    // Leaves a present for user; returns its sequence number.
    virtual std::optional<std::int64_t> AddPresent(UserId user, std::int32_t coins,
                                                   std::int32_t drinks,
                                                   const std::string& message) = 0;
    // *out is left empty when nothing waits. False on a storage failure.
    virtual bool OldestWaitingPresent(UserId user, std::optional<Present>* out) = 0;
    // False when seq is unknown or was received already.
    virtual bool MarkPresentReceived(std::int64_t seq) = 0;

    // Runs body (which calls the methods above) as one transaction; false when it did not
    // commit, in which case none of its writes happened.
    virtual bool InOneTransaction(const std::function<void()>& body) = 0;

    // Streams every player (for building the rank index at start).
    virtual bool ForEachPlayer(const std::function<void(const PlayerRow&)>& visit) = 0;
    // Adds many players with given ids in one transaction (seeding and migrations).
    virtual bool ImportPlayers(const std::vector<PlayerRow>& players) = 0;
};

}  // namespace gameserver
