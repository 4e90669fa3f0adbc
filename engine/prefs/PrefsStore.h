#pragma once
// Machinery shared by the plain and the encrypting preference store: the SQLite file with its
// damage handling, and the in-memory table with its set of unsaved keys. Only engine/prefs/ uses
// this header; everyone else goes through the factories.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Prefs.h"
#include "engine/prefs/PrefsLog.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::prefs_detail {

using Blob = std::vector<std::uint8_t>;
// One column value as SQLite holds it.
using Cell = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

struct Row {
    std::string key;
    std::string type;
    Cell value;
};

// What Save() hands to the file: a new (type, value) for the key, or nothing to delete it.
struct Change {
    std::string key;
    std::optional<std::pair<std::string, Cell>> put;
};

// Calls the sink; a throwing sink must not take the store down with it.
void Report(const PrefsLogSink& log, const std::string& line);

// Creates the missing folders above `path` with mode 0700. False (with a reason) when the parent
// is not a folder afterwards.
bool MakeParentDirs(const std::string& path, std::string* error);

// Renames `path` to "<path>.damaged-<unix time>" (adding ".1", ".2" … rather than replacing
// anything), each companion suffix ("-wal") moving alongside. Returns the new name of `path`.
std::optional<std::string> MoveAside(const std::string& path,
                                     const std::vector<std::string>& companions,
                                     std::string* error);
// The same for files that belong together (a store and its key): every existing one of `paths`
// gets one common suffix, so they can be put back as a pair. Returns that suffix.
std::optional<std::string> MoveAsideTogether(const std::vector<std::string>& paths,
                                             const std::vector<std::string>& companions,
                                             std::string* error);

// True when `path` exists and is not a regular file (a folder, a FIFO, a device). Such a file is
// never opened: reading a FIFO would block the start for good.
bool ExistsButNotRegular(const std::string& path);

// The store's SQLite file: table prefs(key TEXT PRIMARY KEY, type TEXT, value).
class Database {
  public:
    enum class Access { None, ReadOnly, ReadWrite };

    Database(std::string path, PrefsLogSink log);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // (Re)opens the file and reads every row. A damaged file is moved aside and replaced by an
    // empty one; a file that cannot be written is opened read-only when possible.
    Access Open(std::vector<Row>& rows);
    // Applies every change in one committed transaction. False (and logged) when nothing was
    // committed.
    bool Write(const std::vector<Change>& changes);
    Access access() const { return access_; }
    const std::string& path() const { return path_; }
    void Close();

  private:
    enum class Outcome { Ok, Damaged, Failed };
    Outcome TryOpen(const std::string& name, int flags, bool writable, std::vector<Row>& rows,
                    std::string* reason);
    void Log(const std::string& line) const;

    std::string path_;
    PrefsLogSink log_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    Access access_ = Access::None;
};

// The operations of both stores over an in-memory table; subclasses say how a value is stored.
class CachedPrefs : public Prefs {
  public:
    using Value = std::variant<int, float, std::string>;

    int GetInt(std::string_view key, int defaultValue = 0) const final;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const final;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const final;
    bool HasKey(std::string_view key) const final;
    void SetInt(std::string_view key, int value) final;
    void SetFloat(std::string_view key, float value) final;
    void SetString(std::string_view key, std::string_view value) final;
    void DeleteKey(std::string_view key) final;
    void Save() final;
    bool HasUnsavedChanges() const final { return !dirty_.empty(); }

    // Opens the file and loads it. Factories call it once, right after construction (the codec
    // hooks are not ready inside the base constructor).
    void Attach();

  protected:
    CachedPrefs(std::string dbPath, PrefsLogSink log);
    void Log(const std::string& line) const;
    const std::string& dbPath() const { return db_.path(); }

    // Makes the codec ready (the encrypting store finds or makes its key). False while values can
    // neither be read nor written; Save() then tries again. May set the file aside (below), which
    // refills `rows` from the fresh file.
    virtual bool PrepareCodec(std::vector<Row>& rows) = 0;
    virtual std::optional<Value> Decode(const Row& row) const = 0;
    virtual std::optional<std::pair<std::string, Cell>> Encode(const std::string& key,
                                                               const Value& value) const = 0;

    bool Writable() const { return db_.access() == Database::Access::ReadWrite; }
    // Moves the store's file (with its journal) and `partners` aside under one common suffix and
    // opens a fresh, empty file into `rows`. Returns the suffix; nothing (and logged) when the
    // files could not be moved, in which case none of them changed.
    std::optional<std::string> SetAside(const std::vector<std::string>& partners,
                                        std::vector<Row>& rows);

  private:
    void Put(std::string_view key, Value value);
    void Load(const std::vector<Row>& rows);

    Database db_;
    PrefsLogSink log_;
    std::map<std::string, Value, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;  // set or deleted since the last Save()
    std::set<std::string, std::less<>> reportedUnreadable_;
    bool ready_ = false;  // the file is open for writing and the codec is ready
};

}  // namespace engine::prefs_detail
