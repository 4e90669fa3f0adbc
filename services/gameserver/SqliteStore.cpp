/*
 * Keeps players, scores, presents and activity records in one SQLite file through a single
 * connection. Open prepares the file and its schema before a store exists. Most methods then
 * follow one pattern: lock mutex_, fetch a cached statement through Prepare, wrap it in Use, bind
 * and step. The lock matters beyond the statement itself, because the last row id and the change
 * count belong to the connection and would otherwise be overwritten by another thread. Writes
 * outside an explicit transaction commit one by one.
 */
#include "services/gameserver/SqliteStore.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <string>

namespace gameserver {

namespace {

// Run at each Open; IF NOT EXISTS leaves existing tables as they are, so a column added here later
// also needs an ALTER TABLE for older files. AUTOINCREMENT keeps the ids of deleted users and
// presents from being given out again. A NULL score means none was set, and a NULL received means
// the present is still waiting, which is also the condition of the partial index.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  created INTEGER NOT NULL,
  os TEXT NOT NULL,
  device TEXT NOT NULL,
  lang_jp INTEGER NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  time_score INTEGER,
  win_score INTEGER,
  win_at INTEGER);
CREATE TABLE IF NOT EXISTS logins(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  at INTEGER NOT NULL,
  play_cnt INTEGER NOT NULL,
  coins INTEGER NOT NULL,
  levels INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS coin_records(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  at INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  tick INTEGER NOT NULL,
  amount INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS drink_records(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  at INTEGER NOT NULL,
  tick INTEGER NOT NULL,
  amount INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS presents(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL,
  coins INTEGER NOT NULL,
  drinks INTEGER NOT NULL,
  message TEXT NOT NULL,
  created INTEGER NOT NULL,
  received INTEGER);
CREATE INDEX IF NOT EXISTS presents_waiting ON presents(user_id, seq) WHERE received IS NULL;
)sql";

// Indexes into statements_. Each slot must belong to one SQL text, because Prepare ignores its sql
// argument once the slot is filled.
enum Slot {
    kCreateUser,
    kMaxUser,
    kLogin,
    kTimeScore,
    kWinScore,
    kName,
    kCoin,
    kDrink,
    kPresent,
    kOldestPresent,
    kReceive,
    kImport,
};

// Wall-clock time, since these values are stored and compared across restarts.
std::int64_t NowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Resets a cached statement however the caller leaves, so the next use starts clean.
class Use {
  public:
    // Borrows the statement; the store finalizes it. Declare a Use after the lock_guard, so that
    // it is destroyed first and the reset still happens under the lock.
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        if (s_) {
            // A SELECT left on a row keeps its read transaction open, and the reset ends it.
            // Bindings survive a reset, so they are cleared separately to keep one call's values
            // out of the next.
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

  private:
    sqlite3_stmt* s_;
};

void BindText(sqlite3_stmt* s, int i, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call.
    // Parameters count from 1, while the columns in ColumnText count from 0.
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int i) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    // The byte count is asked for after the text, so it describes the UTF-8 form just returned.
    // SQL NULL becomes an empty string.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

bool HasColumn(sqlite3* db, const char* table, const char* column) {
    sqlite3_stmt* s = nullptr;
    std::string sql = std::string("PRAGMA table_info(") + table + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
    bool found = false;
    while (sqlite3_step(s) == SQLITE_ROW) {
        auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        if (name && std::string(name) == column) found = true;
    }
    sqlite3_finalize(s);
    return found;
}

}  // namespace

std::filesystem::path DatabaseFile(const std::filesystem::path& dataDir) {
    return dataDir / "gameserver.sqlite3";
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::filesystem::path& file,
                                               std::string* error) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own lock on the connection, which leaves mutex_ to keep threads
    // apart.
    int rc =
        sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](const char* what) -> std::unique_ptr<SqliteStore> {
        // The message belongs to the connection, so it is copied before the close. A failed open
        // can still leave a handle that needs closing, and closing null does nothing.
        if (error) *error = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail("cannot open database");
    // The admin command writes into the same file while the server runs; wait for each other.
    sqlite3_busy_timeout(db, 5000);
    // WAL with NORMAL sync: a commit survives a crash of the process; only a power loss may take
    // the last few commits, which for scores and logs is an acceptable trade for write speed.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        return fail("cannot switch to WAL");
    }
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("cannot create schema");
    }
    // Files from before the win pace was kept gain its column; their players count from
    // their creation.
    if (!HasColumn(db, "users", "win_at") &&
        sqlite3_exec(db, "ALTER TABLE users ADD COLUMN win_at INTEGER", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        return fail("cannot add the win time column");
    }
    return std::unique_ptr<SqliteStore>(new SqliteStore(db));
}

SqliteStore::SqliteStore(sqlite3* db) : db_(db) {}

SqliteStore::~SqliteStore() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones. Unused slots are null, which finalize accepts.
    for (auto* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
}

// Call with mutex_ held. The statement is compiled on first use and kept until the destructor. A
// failure leaves the slot null, so the next call tries again.
sqlite3_stmt* SqliteStore::Prepare(int slot, const char* sql) {
    if (!statements_[slot]) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statements_[slot],
                               nullptr) != SQLITE_OK) {
            statements_[slot] = nullptr;
        }
    }
    return statements_[slot];
}

std::optional<UserId> SqliteStore::CreateUser(const NewUser& user) {
    std::lock_guard lock(mutex_);
    Use s(Prepare(kCreateUser,
                  "INSERT INTO users(created, os, device, lang_jp) VALUES(?1, ?2, ?3, ?4)"));
    if (!s) return std::nullopt;
    sqlite3_bind_int64(s.get(), 1, NowSeconds());
    BindText(s.get(), 2, user.os);
    BindText(s.get(), 3, user.device);
    sqlite3_bind_int(s.get(), 4, user.langJp ? 1 : 0);
    if (sqlite3_step(s.get()) != SQLITE_DONE) return std::nullopt;
    sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
    // An id of 2147483648 is the first one refused. The row is deleted, but AUTOINCREMENT does not
    // go back, so later calls end here as well.
    if (id <= 0 || id > INT32_MAX) {
        // Ids are 32-bit on the wire; refuse rather than hand out one the game cannot hold.
        sqlite3_exec(db_, "DELETE FROM users WHERE id > 2147483647", nullptr, nullptr, nullptr);
        return std::nullopt;
    }
    return static_cast<UserId>(id);
}

UserId SqliteStore::MaxUserId() {
    std::lock_guard lock(mutex_);
    Use s(Prepare(kMaxUser, "SELECT COALESCE(MAX(id), 0) FROM users"));
    // Gives 0 for an empty table and also when the query fails, so the caller cannot tell the two
    // apart.
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return 0;
    return static_cast<UserId>(sqlite3_column_int64(s.get(), 0));
}

bool SqliteStore::AddLogin(const LoginRecord& r) {
    std::lock_guard lock(mutex_);
    Use s(Prepare(kLogin,
                  "INSERT INTO logins(user_id, at, play_cnt, coins, levels) "
                  "VALUES(?1, ?2, ?3, ?4, ?5)"));
    if (!s) return false;
    sqlite3_bind_int64(s.get(), 1, r.user);
    sqlite3_bind_int64(s.get(), 2, NowSeconds());
    sqlite3_bind_int(s.get(), 3, r.playCount);
    sqlite3_bind_int(s.get(), 4, r.coins);
    sqlite3_bind_int(s.get(), 5, r.levels);
    return sqlite3_step(s.get()) == SQLITE_DONE;
}

// True means the statement ran, not that the score rose. With 500 held, an offer of 400 or 500
// changes no row and still returns true, as does an unknown user. An equal win count therefore
// leaves win_at alone, and the pace is not restarted by a repeat.
bool SqliteStore::OfferScore(Board board, UserId user, std::int32_t score) {
    std::lock_guard lock(mutex_);
    // Monotone in the database too, so two servers sharing it can never lower a score.
    Use s(board == Board::Time
              ? Prepare(kTimeScore,
                        "UPDATE users SET time_score = ?2 "
                        "WHERE id = ?1 AND (time_score IS NULL OR time_score < ?2)")
              : Prepare(kWinScore,
                        "UPDATE users SET win_score = ?2, win_at = ?3 "
                        "WHERE id = ?1 AND (win_score IS NULL OR win_score < ?2)"));
    if (!s) return false;
    sqlite3_bind_int64(s.get(), 1, user);
    sqlite3_bind_int(s.get(), 2, score);
    // The time statement has no third parameter, so this bind is for wins alone.
    if (board == Board::Wins) sqlite3_bind_int64(s.get(), 3, NowSeconds());
    return sqlite3_step(s.get()) == SQLITE_DONE;
}

bool SqliteStore::SetName(UserId user, const std::string& name) {
    std::lock_guard lock(mutex_);
    Use s(Prepare(kName, "UPDATE users SET name = ?2 WHERE id = ?1"));
    if (!s) return false;
    sqlite3_bind_int64(s.get(), 1, user);
    BindText(s.get(), 2, name);
    // SQLite counts matched rows as changed even if the value is the same, so setting the same
    // name again succeeds and false means an unknown user or an error.
    return sqlite3_step(s.get()) == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool SqliteStore::AddCoinRecord(const CoinRecord& r) {
    std::lock_guard lock(mutex_);
    Use s(Prepare(kCoin,
                  "INSERT INTO coin_records(user_id, at, kind, tick, amount) "
                  "VALUES(?1, ?2, ?3, ?4, ?5)"));
    if (!s) return false;
    sqlite3_bind_int64(s.get(), 1, r.user);
    // The row's time comes from this server's clock; the record's own tick is stored beside it
    // unchanged.
    sqlite3_bind_int64(s.get(), 2, NowSeconds());
    sqlite3_bind_int(s.get(), 3, r.kind);
    sqlite3_bind_int64(s.get(), 4, r.tick);
    sqlite3_bind_int(s.get(), 5, r.amount);
    return sqlite3_step(s.get()) == SQLITE_DONE;
}

bool SqliteStore::AddDrinkRecord(const DrinkRecord& r) {
    std::lock_guard lock(mutex_);
    Use s(Prepare(kDrink,
                  "INSERT INTO drink_records(user_id, at, tick, amount) VALUES(?1, ?2, ?3, ?4)"));
    if (!s) return false;
    sqlite3_bind_int64(s.get(), 1, r.user);
    sqlite3_bind_int64(s.get(), 2, NowSeconds());
    sqlite3_bind_int64(s.get(), 3, r.tick);
    sqlite3_bind_int(s.get(), 4, r.amount);
    return sqlite3_step(s.get()) == SQLITE_DONE;
}

std::optional<std::int64_t> SqliteStore::AddPresent(UserId user, std::int32_t coins,
                                                    std::int32_t drinks,
                                                    const std::string& message) {
    std::lock_guard lock(mutex_);
    // Checking the user and inserting in one statement leaves no gap between them. For an unknown
    // user the step still ends in SQLITE_DONE with no row added, so the change count decides.
    // Without that test the returned id would be that of some earlier insert.
    Use s(Prepare(kPresent,
                  "INSERT INTO presents(user_id, coins, drinks, message, created) "
                  "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM users WHERE id = ?1)"));
    if (!s) return std::nullopt;
    sqlite3_bind_int64(s.get(), 1, user);
    sqlite3_bind_int(s.get(), 2, coins);
    sqlite3_bind_int(s.get(), 3, drinks);
    BindText(s.get(), 4, message);
    sqlite3_bind_int64(s.get(), 5, NowSeconds());
    if (sqlite3_step(s.get()) != SQLITE_DONE || sqlite3_changes(db_) != 1) return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

// False means the query failed; true with an empty out means nothing is waiting. The present is
// only read here and stays waiting until MarkPresentReceived gets its seq.
bool SqliteStore::OldestWaitingPresent(UserId user, std::optional<Present>* out) {
    std::lock_guard lock(mutex_);
    out->reset();
    Use s(Prepare(kOldestPresent,
                  "SELECT seq, coins, drinks, message FROM presents "
                  "WHERE user_id = ?1 AND received IS NULL ORDER BY seq LIMIT 1"));
    if (!s) return false;
    sqlite3_bind_int64(s.get(), 1, user);
    int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    Present p;
    p.seq = sqlite3_column_int64(s.get(), 0);
    p.user = user;
    p.coins = sqlite3_column_int(s.get(), 1);
    p.drinks = sqlite3_column_int(s.get(), 2);
    p.message = ColumnText(s.get(), 3);
    *out = std::move(p);
    return true;
}

// The received IS NULL condition lets one call succeed per present. A repeat changes no row,
// returns false and keeps the first receipt time.
bool SqliteStore::MarkPresentReceived(std::int64_t seq) {
    std::lock_guard lock(mutex_);
    Use s(
        Prepare(kReceive, "UPDATE presents SET received = ?2 WHERE seq = ?1 AND received IS NULL"));
    if (!s) return false;
    sqlite3_bind_int64(s.get(), 1, seq);
    sqlite3_bind_int64(s.get(), 2, NowSeconds());
    return sqlite3_step(s.get()) == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool SqliteStore::ForEachPlayer(const std::function<void(const PlayerRow&)>& visit) {
    // Held for the whole walk, so other threads' calls wait until the last visit returns.
    std::lock_guard lock(mutex_);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT id, time_score, win_score, name, COALESCE(win_at, created) "
                           "FROM users",
                           -1, &raw, nullptr) != SQLITE_OK) {
        return false;
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> s(raw, sqlite3_finalize);
    int rc;
    // One row object is reused for all players, so visit must copy what it wants to keep. The
    // scores are reset each time, or a player without one would inherit the previous player's.
    PlayerRow row;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        row.id = static_cast<UserId>(sqlite3_column_int64(raw, 0));
        row.timeScore.reset();
        row.winScore.reset();
        // The type is tested first because sqlite3_column_int returns 0 for NULL, which would look
        // like a real score.
        if (sqlite3_column_type(raw, 1) != SQLITE_NULL) row.timeScore = sqlite3_column_int(raw, 1);
        if (sqlite3_column_type(raw, 2) != SQLITE_NULL) row.winScore = sqlite3_column_int(raw, 2);
        row.name = ColumnText(raw, 3);
        row.winSince = sqlite3_column_int64(raw, 4);
        visit(row);
    }
    // An error also ends the loop, so false can follow after some players were already visited.
    return rc == SQLITE_DONE;
}

bool SqliteStore::InOneTransaction(const std::function<void()>& body) {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so any wait for another process comes before
    // the body runs, not halfway through it.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // The body returns nothing, so the result here speaks for BEGIN and COMMIT; a failed statement
    // inside has to be noticed by the body itself.
    body();
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// All or nothing: an id that is already in the table, or twice in the list, breaks the primary key
// and rolls everything back. Ids are kept as given, and later new users are numbered above the
// highest. win_at stays NULL, so ForEachPlayer reports the import time as winSince. An empty list
// succeeds.
bool SqliteStore::ImportPlayers(const std::vector<PlayerRow>& players) {
    std::lock_guard lock(mutex_);
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    Use s(Prepare(kImport,
                  "INSERT INTO users(id, created, os, device, lang_jp, name, time_score, "
                  "win_score) VALUES(?1, ?2, '', '', 0, ?3, ?4, ?5)"));
    bool ok = static_cast<bool>(s);
    std::int64_t now = NowSeconds();
    for (std::size_t i = 0; ok && i < players.size(); ++i) {
        const auto& p = players[i];
        sqlite3_bind_int64(s.get(), 1, p.id);
        sqlite3_bind_int64(s.get(), 2, now);
        BindText(s.get(), 3, p.name);
        if (p.timeScore) {
            sqlite3_bind_int(s.get(), 4, *p.timeScore);
        } else {
            // Bindings outlive the reset between rows, so without an explicit NULL this player
            // would get the previous one's score.
            sqlite3_bind_null(s.get(), 4);
        }
        if (p.winScore) {
            sqlite3_bind_int(s.get(), 5, *p.winScore);
        } else {
            sqlite3_bind_null(s.get(), 5);
        }
        ok = sqlite3_step(s.get()) == SQLITE_DONE;
        // A stepped statement must be reset before it accepts new bindings; Use does that just
        // once, at the end.
        sqlite3_reset(s.get());
    }
    sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

}  // namespace gameserver
