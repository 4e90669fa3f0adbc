#pragma once
// GameStore on a PostgreSQL database that several game servers share. The server's one writer
// commits its groups on its own connection; reads from other threads (the highest user id, the
// rankings' queries) take a connection from a pool. Free texts (names, device texts, messages)
// are kept as bytes, as the SQLite file keeps them. Every score or name change takes a number
// from one sequence (change_seq), so a shared rank index can catch up with what it missed.
#include <memory>
#include <mutex>
#include <string>

#include "services/gameserver/Postgres.h"
#include "services/gameserver/Store.h"

namespace gameserver {

class PostgresStore final : public GameStore {
  public:
    // Connects with a libpq connection string (its password, if any, from the string, from
    // PGPASSWORD or from ~/.pgpass) and creates the schema when missing.
    static std::unique_ptr<PostgresStore> Open(const std::string& conninfo, int readers,
                                               std::string* error);
    ~PostgresStore() override;

    std::optional<UserId> CreateUser(const NewUser& user) override;
    UserId MaxUserId() override;
    bool SharedWithOtherServers() const override { return true; }
    bool AddLogin(const LoginRecord& record) override;
    bool OfferScore(Board board, UserId user, std::int32_t score) override;
    bool SetName(UserId user, const std::string& name) override;
    bool AddCoinRecord(const CoinRecord& record) override;
    bool AddDrinkRecord(const DrinkRecord& record) override;
    std::optional<std::int64_t> AddPresent(UserId user, std::int32_t coins, std::int32_t drinks,
                                           const std::string& message) override;
    bool OldestWaitingPresent(UserId user, std::optional<Present>* out) override;
    bool MarkPresentReceived(std::int64_t seq) override;
    bool InOneTransaction(const std::function<void()>& body) override;
    bool ForEachPlayer(const std::function<void(const PlayerRow&)>& visit) override;
    bool ImportPlayers(const std::vector<PlayerRow>& players) override;

    const std::shared_ptr<PgPool>& Readers() const { return readers_; }
    const std::string& ConnInfo() const { return conninfo_; }

  private:
    PostgresStore(std::string conninfo, std::unique_ptr<PgConnection> writer, int readers);
    // Runs one statement on the writer's connection (the mutex is held).
    PgResult Run(const char* name, const char* sql, const PgParams& params);

    std::string conninfo_;
    std::recursive_mutex mutex_;  // a transaction calls the other methods
    std::unique_ptr<PgConnection> writer_;
    bool inTransaction_ = false;
    std::shared_ptr<PgPool> readers_;
};

// Streams every player with its change number, in one snapshot; *maxChange gets the highest
// change number that snapshot holds. For rebuilding a shared rank index.
bool ForEachPlayerChange(PgConnection& conn,
                         const std::function<void(const PlayerRow&, std::int64_t change)>& visit,
                         std::int64_t* maxChange);

}  // namespace gameserver
