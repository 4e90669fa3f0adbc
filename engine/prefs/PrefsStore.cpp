/*
 * Loads the rows of one SQLite table into memory, answers reads from there and writes changed keys
 * back as one transaction. Database owns the connection and sorts opening problems into damage,
 * where the file is renamed aside and a fresh one started, and plain failure, where the file stays
 * and is read if possible. CachedPrefs holds the values and the set of unsaved keys; rows pass
 * through PrepareCodec and Decode on the way in and through Encode on the way out. Saved values
 * become visible once Attach has run, and Save runs it again while the store cannot write.
 */
#include "engine/prefs/PrefsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>

namespace engine::prefs_detail {

namespace {

// How long SQLite waits for another connection's lock before it gives up with SQLITE_BUSY. That
// code does not count as damage, so a file that stays locked is left in place.
constexpr int kBusyTimeoutMs = 2000;

// lstat looks at the link itself, so a dangling symbolic link also counts as existing and its name
// is not reused.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// rename() silently replaces its target; a damaged file must never overwrite an earlier one.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two codes mean that the kernel or file system does not support the flag. Any other
    // error, such as EEXIST for a taken name, is a real answer and must not reach the plain rename
    // below.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // The file system cannot do it atomically; we are the only writer of these names.
    if (Exists(to)) {
        // Callers build their message from errno, so this path reports a taken name just as
        // renameat2 would.
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// A file that does not even start like a database. Checked before SQLite sees it, because SQLite
// removes a -wal beside a file it does not take for a WAL database, and that -wal must be kept.
bool LacksDatabaseHeader(const std::string& path) {
    static constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    // O_NONBLOCK keeps the open from hanging when the path is a FIFO without a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;  // missing (a new store) or unreadable: SQLite reports it
    char header[100];
    std::size_t got = 0;
    // read() may return fewer bytes than asked for, so the loop goes on until the header is full,
    // the file ends or an error occurs.
    while (got < sizeof header) {
        const ssize_t n = ::read(fd, header + got, sizeof header - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got == 0) return false;  // an empty file is an empty database
    // An SQLite database begins with a 100-byte header, so a file of 40 bytes is rejected even
    // when its first 16 match.
    return got < sizeof header || std::memcmp(header, kMagic, sizeof kMagic) != 0;
}

// Extended result codes keep the primary code in their low byte. SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff gives 11, which is SQLITE_CORRUPT.
bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// SQLite file names in URI form need '?', '#' and '%' escaped.
std::string FileUri(const std::string& path, const char* query) {
    // With the query "immutable=1", the path "/a b?" becomes "file:/a%20b%3F?immutable=1". The
    // loop variable is unsigned so that bytes above 127 are valid for isalnum and index kHex
    // within 0 to 15.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0f];
        }
    }
    return uri + "?" + query;
}

// Ties a prepared statement to a scope, so the early returns in TryOpen cannot leak it. Check
// prepared() before stepping; after a failed prepare the handle is null, which sqlite3_finalize
// accepts.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int prepared() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// The message belongs to the connection and changes with the next call on it, so take it before
// any cleanup. Without a connection, the general text for the code is used.
std::string ErrorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (code " + std::to_string(rc) + ")";
}

Cell ReadCell(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, column);
        case SQLITE_TEXT: {
            const auto* text = sqlite3_column_text(stmt, column);
            // The byte count is asked for after the text pointer, because fetching the text may
            // convert the value and change its length. Building the string from the count keeps
            // embedded zero bytes.
            const int n = sqlite3_column_bytes(stmt, column);
            return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, column));
            const int n = sqlite3_column_bytes(stmt, column);
            // SQLite returns a null pointer for a blob of length zero, which must come back as an
            // empty Blob and not as a missing value.
            return data ? Blob(data, data + n) : Blob{};
        }
        default:
            return std::monostate{};
    }
}

// The counterpart of ReadCell: each alternative is bound as the SQLite type that ReadCell turns
// back into it. SQLITE_TRANSIENT makes SQLite copy the bytes, so the cell need not outlive the
// call. Returns the SQLite result code.
int BindCell(sqlite3_stmt* stmt, int index, const Cell& cell) {
    if (const auto* i = std::get_if<std::int64_t>(&cell))
        return sqlite3_bind_int64(stmt, index, *i);
    if (const auto* d = std::get_if<double>(&cell)) return sqlite3_bind_double(stmt, index, *d);
    if (const auto* s = std::get_if<std::string>(&cell))
        return sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    if (const auto* b = std::get_if<Blob>(&cell)) {
        // A null pointer would bind NULL rather than an empty blob.
        if (b->empty()) return sqlite3_bind_zeroblob(stmt, index, 0);
        return sqlite3_bind_blob64(stmt, index, b->data(), b->size(), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_null(stmt, index);
}

}  // namespace

// Exceptions from the sink are swallowed, because reports are also made from catch blocks and
// halfway through cleanup, where a throw would cut the remaining steps short.
void Report(const PrefsLogSink& log, const std::string& line) {
    if (!log) return;
    try {
        log(line);
    } catch (...) {
    }
}

bool MakeParentDirs(const std::string& path, std::string* error) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;  // the working folder or "/"
    const std::string parent = path.substr(0, slash);
    // For "/a/b/c.db" the parent is "/a/b", and the loop creates "/a" at pos 2 and "/a/b" at pos
    // 4. Starting at 1 skips the leading slash, which would give an empty prefix.
    for (std::size_t pos = 1; pos <= parent.size(); ++pos) {
        if (pos != parent.size() && parent[pos] != '/') continue;
        const std::string prefix = parent.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = "cannot create folder " + prefix + ": " + ErrnoText(errno);
            return false;
        }
    }
    // EEXIST above is also what mkdir gives when a plain file has the name, so the final parent is
    // checked here. stat follows links, so a link to a folder is accepted.
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = parent + " is not a folder";
        return false;
    }
    return true;
}

// Renames every existing path and its companions with one shared suffix, or undoes the renames and
// returns nothing. Paths that do not exist are skipped, so a suffix comes back even when there was
// nothing to move. The list must not be empty, since the error text uses its first entry.
std::optional<std::string> MoveAsideTogether(const std::vector<std::string>& paths,
                                             const std::vector<std::string>& companions,
                                             std::string* error) {
    const std::string base = ".damaged-" + std::to_string(std::time(nullptr));
    std::string suffix;
    // At time 1000 the candidates are ".damaged-1000", ".damaged-1000.1", ".damaged-1000.2" and so
    // on. One is accepted when it is free for all paths and all their companions, since a single
    // clash would force the group apart.
    for (int n = 0; n < 1000 && suffix.empty(); ++n) {
        std::string candidate = n == 0 ? base : base + "." + std::to_string(n);
        bool taken = false;
        for (const auto& path : paths) {
            taken = taken || Exists(path + candidate);
            for (const auto& c : companions) taken = taken || Exists(path + candidate + c);
        }
        if (!taken) suffix = std::move(candidate);
    }
    if (suffix.empty()) {
        if (error) *error = "no free name beside " + paths.front();
        return std::nullopt;
    }
    // Undone in reverse when a later rename fails, so a pair is never split.
    std::vector<std::pair<std::string, std::string>> done;
    auto move = [&](const std::string& from, const std::string& to) {
        if (!Exists(from)) return true;
        if (RenameNoReplace(from, to) != 0) {
            if (error) *error = "cannot rename " + from + ": " + ErrnoText(errno);
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                RenameNoReplace(it->second, it->first);
            return false;
        }
        done.emplace_back(from, to);
        return true;
    };
    for (const auto& path : paths) {
        // Companions first: a journal left behind could be replayed into the fresh file.
        for (const auto& c : companions)
            if (!move(path + c, path + suffix + c)) return std::nullopt;
        if (!move(path, path + suffix)) return std::nullopt;
    }
    return suffix;
}

// Unlike MoveAsideTogether, a missing path is an error here. On success the caller gets the full
// new name for its log line, not just the suffix.
std::optional<std::string> MoveAside(const std::string& path,
                                     const std::vector<std::string>& companions,
                                     std::string* error) {
    if (!Exists(path)) {
        if (error) *error = path + " does not exist";
        return std::nullopt;
    }
    auto suffix = MoveAsideTogether({path}, companions, error);
    if (!suffix) return std::nullopt;
    return path + *suffix;
}

// Follows symbolic links, so a link to a regular file is fine. A missing path or dangling link
// gives false, which lets a new store pass this check.
bool ExistsButNotRegular(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// ---------------------------------------------------------------------------------------------

Database::Database(std::string path, PrefsLogSink log)
    : path_(std::move(path)), log_(std::move(log)) {}

Database::~Database() {
    Close();
}

void Database::Log(const std::string& line) const {
    Report(log_, "prefs " + path_ + ": " + line);
}

// Can be called at any time and repeatedly, since SQLite ignores null handles. Resetting the two
// cached statements makes Write prepare them anew on the next connection.
void Database::Close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = erase_ = nullptr;
    // The v2 form is needed because TryOpen can get here while a local Statement is still alive.
    // SQLite then puts off the real close until that statement is finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    access_ = Access::None;
}

// Opens one connection, checks it and reads the rows, leaving it open on Outcome::Ok and closed
// otherwise. Damaged tells Open that the file may be moved aside; Failed means that it could not
// be judged or used now and must stay. The reason is filled in for both.
Database::Outcome Database::TryOpen(const std::string& name, int flags, bool writable,
                                    std::vector<Row>& rows, std::string* reason) {
    Close();
    rows.clear();
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    // The text is taken before Close, which drops the connection that holds it.
    auto fail = [&](int code, const std::string& what) {
        *reason = what + ": " + ErrorText(db_, code);
        const Outcome outcome = IsDamageCode(code) ? Outcome::Damaged : Outcome::Failed;
        Close();
        return outcome;
    };
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    {
        // A sound file answers with the single row "ok"; any other first row describes a defect.
        // Running this before the rows are read keeps values from a partly broken file out of the
        // store.
        Statement check(db_, "PRAGMA quick_check");
        if (check.prepared() != SQLITE_OK) return fail(check.prepared(), "quick_check");
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc, "quick_check");
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0) {
            *reason = std::string("quick_check: ") + (verdict ? verdict : "no answer");
            Close();
            return Outcome::Damaged;
        }
    }

    // Neither flag set means an empty database, which is a new store. Other objects are tolerated
    // beside a prefs table, but without one they show that the file belongs to something else.
    bool haveTable = false;
    bool haveOthers = false;
    {
        Statement objects(db_, "SELECT name FROM sqlite_master");
        if (objects.prepared() != SQLITE_OK) return fail(objects.prepared(), "schema");
        while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
            const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(objects.get(), 0));
            // The primary key's own index comes with our table.
            if (n && std::strcmp(n, "prefs") == 0)
                haveTable = true;
            else if (!n || std::strcmp(n, "sqlite_autoindex_prefs_1") != 0)
                haveOthers = true;
        }
        if (rc != SQLITE_DONE) return fail(rc, "schema");
    }
    if (haveTable) {
        // In each result row, column 1 is the column's name and column 5 its place in the primary
        // key, counted from 1, with 0 for columns outside it.
        Statement info(db_, "PRAGMA table_info(prefs)");
        if (info.prepared() != SQLITE_OK) return fail(info.prepared(), "schema");
        std::vector<std::pair<std::string, int>> columns;  // name, position in the primary key
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
            columns.emplace_back(n ? n : "", sqlite3_column_int(info.get(), 5));
        }
        if (rc != SQLITE_DONE) return fail(rc, "schema");
        const std::vector<std::pair<std::string, int>> expected = {
            {"key", 1}, {"type", 0}, {"value", 0}};
        // Names, order and primary key must match exactly; declared types are not compared. The
        // upsert in Write depends on key being unique.
        if (columns != expected) {
            *reason = "table prefs has other columns";
            Close();
            return Outcome::Damaged;
        }
    } else if (haveOthers) {
        *reason = "the file holds other tables and no prefs table";
        Close();
        return Outcome::Damaged;
    }

    if (haveTable) {
        Statement all(db_, "SELECT key, type, value FROM prefs");
        if (all.prepared() != SQLITE_OK) return fail(all.prepared(), "load");
        while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
            Row row;
            const Cell key = ReadCell(all.get(), 0);
            const Cell type = ReadCell(all.get(), 1);
            if (const auto* k = std::get_if<std::string>(&key))
                row.key = *k;
            else
                continue;  // not a key we could have written
            if (const auto* t = std::get_if<std::string>(&type)) row.type = *t;
            row.value = ReadCell(all.get(), 2);
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            rows.clear();
            return fail(rc, "load");
        }
    }

    // Only now that the file is known to be ours may it change (its header holds the journal mode).
    if (writable) {
        Statement wal(db_, "PRAGMA journal_mode=WAL");
        if (wal.prepared() != SQLITE_OK) return fail(wal.prepared(), "journal mode");
        rc = sqlite3_step(wal.get());
        if (rc != SQLITE_ROW) return fail(rc, "journal mode");
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(wal.get(), 0));
        if (!mode || std::strcmp(mode, "wal") != 0)
            Log(std::string("journal mode stays ") + (mode ? mode : "?") + " instead of wal");
        // Every commit waits for the disk, so a flushed value survives a power cut.
        rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "synchronous");
    }

    // A read-only open of an empty database skips this and succeeds with no rows.
    if (!haveTable && writable) {
        rc = sqlite3_exec(db_,
                          "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                          "value)",
                          nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "create table");
    }

    // SQLite may fall back to read-only access when a file opened for writing is write-protected,
    // so the connection is asked what it really got.
    access_ =
        writable && sqlite3_db_readonly(db_, "main") == 0 ? Access::ReadWrite : Access::ReadOnly;
    return Outcome::Ok;
}

// Tries to open for writing, at most twice: a damaged file is moved aside once and the second
// round creates a new one. When opening merely fails, two read-only attempts follow. The result
// says whether the rows can be used and whether Write can work.
Database::Access Database::Open(std::vector<Row>& rows) {
    Close();
    rows.clear();
    std::string reason;
    if (!MakeParentDirs(path_, &reason)) Log(reason);

    bool movedAside = false;
    while (true) {
        // A journal that is not a regular file holds nothing of ours; the file itself may be fine.
        for (const char* suffix : {"-wal", "-shm"}) {
            if (!ExistsButNotRegular(path_ + suffix)) continue;
            std::string error;
            if (const auto moved = MoveAside(path_ + suffix, {}, &error))
                Log(std::string(suffix) + " is not a regular file; moved to " + *moved);
            else
                Log(std::string(suffix) + " is not a regular file and cannot be moved aside (" +
                    error + ")");
        }
        // Damaged is the starting value, so the checks below need only set a reason; TryOpen
        // replaces it once the path looks like a database or a new file.
        Outcome outcome = Outcome::Damaged;
        if (ExistsButNotRegular(path_))
            reason = "not a regular file";
        else if (ExistsButNotRegular(path_ + "-wal") || ExistsButNotRegular(path_ + "-shm"))
            reason = "its journal is not a regular file";
        else if (LacksDatabaseHeader(path_))
            reason = "not a database";
        else
            outcome =
                TryOpen(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true, rows, &reason);
        if (outcome == Outcome::Ok) {
            if (access_ == Access::ReadOnly) Log("the file is read-only; changes cannot be saved");
            return access_;
        }
        // Locks, missing permissions and I/O errors end up here. They say nothing against the
        // contents, so the file is not moved.
        if (outcome == Outcome::Failed) break;
        // Damage in a file just created points at the disk or folder. Stopping here prevents an
        // endless loop that would leave one moved file per round.
        if (movedAside) {
            Log("the fresh file is damaged too (" + reason + "); changes cannot be saved");
            return Access::None;
        }
        std::string error;
        const auto moved = MoveAside(path_, {"-wal", "-shm"}, &error);
        if (!moved) {
            Log("damaged (" + reason + ") and cannot be moved aside (" + error +
                "); left untouched, changes cannot be saved");
            return Access::None;
        }
        Log("damaged (" + reason + "); moved to " + *moved + ", starting empty");
        movedAside = true;
    }

    // Not writable (read-only folder or file system, permissions): keep what is saved readable.
    Log("cannot be opened for writing (" + reason + "); changes are kept in memory");
    std::string readReason;
    if (TryOpen(path_, SQLITE_OPEN_READONLY, false, rows, &readReason) == Outcome::Ok)
        return access_;
    // A WAL file that cannot make its -shm beside it opens only as immutable, which would miss a
    // WAL left by a crash; read that way only when there is none.
    struct stat st;
    // This holds when the -wal file is absent or empty. With immutable, SQLite ignores the journal
    // and takes no locks, so commits still waiting in a WAL would be left out unnoticed.
    if (::stat((path_ + "-wal").c_str(), &st) != 0 || st.st_size == 0) {
        if (TryOpen(FileUri(path_, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, false,
                    rows, &readReason) == Outcome::Ok)
            return access_;
    }
    if (Exists(path_)) Log("cannot be read either (" + readReason + ")");
    rows.clear();
    return Access::None;
}

// Applies the whole batch or nothing of it, and returns true after the commit has succeeded. On
// false the caller must keep its changes, as CachedPrefs does by leaving dirty_ alone.
bool Database::Write(const std::vector<Change>& changes) {
    if (!db_ || access_ != Access::ReadWrite) {
        Log("not open for writing; changes kept in memory");
        return false;
    }
    // Prepared on first use and kept until Close. The conflict clause lets one statement serve
    // both new and existing keys.
    if (!upsert_ && sqlite3_prepare_v2(db_,
                                       "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                                       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, "
                                       "value = excluded.value",
                                       -1, &upsert_, nullptr) != SQLITE_OK) {
        Log("save failed: " + ErrorText(db_, sqlite3_errcode(db_)));
        return false;
    }
    if (!erase_ && sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &erase_,
                                      nullptr) != SQLITE_OK) {
        Log("save failed: " + ErrorText(db_, sqlite3_errcode(db_)));
        return false;
    }

    // The message is read first because the calls after it would overwrite it. Autocommit is 0
    // while a transaction is open; SQLite may already have rolled back by itself, for example on a
    // full disk, and a second ROLLBACK would then be an error.
    auto abandon = [&](const char* step, int rc) {
        const std::string text = ErrorText(db_, rc);
        sqlite3_reset(upsert_);
        sqlite3_reset(erase_);
        if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Log(std::string("save failed at ") + step + ": " + text + "; changes kept in memory");
        return false;
    };

    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here, before
    // any change has been made.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return abandon("begin", rc);
    for (const Change& change : changes) {
        sqlite3_stmt* stmt = change.put ? upsert_ : erase_;
        // A statement that has been stepped refuses new bindings until it is reset. Clearing them
        // also drops the values of the previous change.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        rc = sqlite3_bind_text64(stmt, 1, change.key.data(), change.key.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        if (rc == SQLITE_OK && change.put) {
            const std::string& type = change.put->first;
            rc = sqlite3_bind_text64(stmt, 2, type.data(), type.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            if (rc == SQLITE_OK) rc = BindCell(stmt, 3, change.put->second);
        }
        if (rc != SQLITE_OK) return abandon("bind", rc);
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) return abandon("write", rc);
    }
    sqlite3_reset(upsert_);
    sqlite3_reset(erase_);
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return abandon("commit", rc);
    return true;
}

// ---------------------------------------------------------------------------------------------

CachedPrefs::CachedPrefs(std::string dbPath, PrefsLogSink log)
    : db_(std::move(dbPath), log), log_(std::move(log)) {}

void CachedPrefs::Log(const std::string& line) const {
    Report(log_, "prefs " + db_.path() + ": " + line);
}

// The order matters: PrepareCodec gets the rows that Open read and may swap them through SetAside,
// and Decode in Load needs the codec. A read-only file is loaded but leaves ready_ false, so each
// Save with pending changes tries again.
void CachedPrefs::Attach() {
    try {
        std::vector<Row> rows;
        db_.Open(rows);
        const bool codec = PrepareCodec(rows);
        // Asked after the codec, which may have replaced the file.
        const Database::Access access = db_.access();
        if (codec && access != Database::Access::None) Load(rows);
        ready_ = codec && access == Database::Access::ReadWrite;
    } catch (const std::exception& e) {
        ready_ = false;
        Log(std::string("cannot load: ") + e.what());
    }
}

// Moves the store's file and the partner paths away under one suffix, then opens the store again
// and refills rows from it. This also happens when the move failed, in which case the old file is
// opened again. The caller must go on with the new rows.
std::optional<std::string> CachedPrefs::SetAside(const std::vector<std::string>& partners,
                                                 std::vector<Row>& rows) {
    // Closed first, so that no handle writes into the file after it moved.
    db_.Close();
    std::vector<std::string> paths{db_.path()};
    paths.insert(paths.end(), partners.begin(), partners.end());
    std::string error;
    auto suffix = MoveAsideTogether(paths, {"-wal", "-shm"}, &error);
    if (!suffix) Log("cannot be moved aside (" + error + "); left untouched");
    db_.Open(rows);
    return suffix;
}

// Merges the file with unsaved work. If the file has a=1 and b=2 while a was set to 5 and b
// deleted, the result is a=5 without b: both keys are in dirty_, so their rows are skipped, and b
// has no value to copy back.
void CachedPrefs::Load(const std::vector<Row>& rows) {
    // What is on disk, except where an unsaved change is newer.
    std::map<std::string, Value, std::less<>> loaded;
    for (const Row& row : rows) {
        if (dirty_.contains(row.key)) continue;
        if (auto value = Decode(row)) {
            loaded.insert_or_assign(row.key, std::move(*value));
        } else if (reportedUnreadable_.insert(row.key).second) {
            Log("the value of \"" + row.key + "\" cannot be read; it reads as missing");
        }
    }
    for (const auto& key : dirty_) {
        if (auto it = values_.find(key); it != values_.end())
            loaded.insert_or_assign(key, it->second);
    }
    // Replaced in one step at the end; if anything above throws, the values in memory stay as they
    // were.
    values_ = std::move(loaded);
}

// There is no conversion between types: a key set with SetFloat gives the default here, just like
// a missing one. The other getters follow the same rule.
int CachedPrefs::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

float CachedPrefs::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string CachedPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
    }
    return std::string(defaultValue);
}

// True for a value of any type, so a getter for another type can still return its default for this
// key.
bool CachedPrefs::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

// Changes memory only; the entry in dirty_ is what makes the next Save write the key and what
// protects the value from a later Load.
void CachedPrefs::Put(std::string_view key, Value value) {
    try {
        std::string name(key);
        values_.insert_or_assign(name, std::move(value));
        dirty_.insert(std::move(name));
    } catch (const std::bad_alloc&) {
        Log("out of memory; a value was not set");
    }
}

void CachedPrefs::SetInt(std::string_view key, int value) {
    Put(key, value);
}
void CachedPrefs::SetFloat(std::string_view key, float value) {
    Put(key, value);
}
void CachedPrefs::SetString(std::string_view key, std::string_view value) {
    try {
        Put(key, std::string(value));
    } catch (const std::bad_alloc&) {
        Log("out of memory; a value was not set");
    }
}

void CachedPrefs::DeleteKey(std::string_view key) {
    try {
        // Marked even when absent from memory: an unreadable row on disk goes too.
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
        // A key in dirty_ without an entry in values_ stands for a deletion. Save turns it into a
        // DELETE, and Load keeps the old row from coming back.
        dirty_.emplace(key);
    } catch (const std::bad_alloc&) {
        Log("out of memory; a key was not deleted");
    }
}

void CachedPrefs::Save() {
    try {
        // Without pending changes the disk is not touched, and a store that cannot write is not
        // reopened either.
        if (dirty_.empty()) return;
        if (!ready_) {
            // Safe for pending work, because Load lets the keys in dirty_ win over what the file
            // holds.
            Attach();
            if (!ready_) {
                Log("not saved: the store cannot write now; changes kept in memory");
                return;
            }
        }
        std::vector<Change> changes;
        changes.reserve(dirty_.size());
        for (const auto& key : dirty_) {
            // Starts out as a deletion and becomes a write if the key has a value. After setting
            // "a" and deleting "b", the batch holds an upsert for "a" and a delete for "b".
            Change change{key, std::nullopt};
            if (auto it = values_.find(key); it != values_.end()) {
                change.put = Encode(key, it->second);
                // One value that cannot be encoded stops the whole batch before the file is
                // touched, and every key stays marked for the next attempt.
                if (!change.put) {
                    Log("not saved: the value of \"" + key + "\" cannot be encoded");
                    return;
                }
            }
            changes.push_back(std::move(change));
        }
        // The marks go only after a successful commit. Should Write fail, the same keys are sent
        // again on the next Save.
        if (db_.Write(changes)) dirty_.clear();
    } catch (const std::exception& e) {
        Log(std::string("not saved: ") + e.what());
    }
}

}  // namespace engine::prefs_detail
