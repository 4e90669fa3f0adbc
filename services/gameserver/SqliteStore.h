#pragma once
// GameStore on one SQLite file in WAL mode. One connection, serialised by a mutex: SQLite writes
// one transaction at a time anyway, the server's single writer groups its writes, and the rank
// reads never come here (they use the index).
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "services/gameserver/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

class SqliteStore final : public GameStore {
  public:
    // Opens (creating when needed) the database file; nullptr with a reason on failure.
    static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file, std::string* error);
    ~SqliteStore() override;

    std::optional<UserId> CreateUser(const NewUser& user) override;
    UserId MaxUserId() override;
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

  private:
    explicit SqliteStore(sqlite3* db);
    sqlite3_stmt* Prepare(int slot, const char* sql);

    sqlite3* db_;
    std::recursive_mutex mutex_;  // a transaction calls the other methods
    static constexpr int kSlots = 16;
    sqlite3_stmt* statements_[kSlots] = {};
};

// The database file inside a data folder.
std::filesystem::path DatabaseFile(const std::filesystem::path& dataDir);

}  // namespace gameserver
