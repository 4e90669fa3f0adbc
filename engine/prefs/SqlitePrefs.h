#pragma once
// The plain preference store: one SQLite file, a table of (key, type, value).
//
// Opening reads every value into memory; Get* answer from memory and see a Set* at once. Set* and
// DeleteKey only change memory; Save() writes every change since the last Save() in one committed
// transaction (WAL journal, synchronous=FULL), so a change is either wholly on disk or lost with
// the process. Destroying a store does not save it: call Save() before quitting.
//
// Each getter answers only for a value of its own type: GetInt on a key holding a float or a text
// returns the default (and so do GetFloat on an int and GetString on a number). HasKey is true for
// a key of any type. Setting a key replaces its value and its type.
//
// Nothing throws. A damaged file (not a database, failing `PRAGMA quick_check`, or another schema)
// is renamed to "<dbPath>.damaged-<unix time>" together with its -wal/-shm files and the store
// starts empty; a file that cannot be opened for writing is read if possible and Save() keeps
// trying to open it; a failed Save() keeps every change in memory for the next Save(). Each of
// these is reported to the log sink. A store is used from one thread.
#include <memory>
#include <string>

#include "engine/Prefs.h"
#include "engine/prefs/PrefsLog.h"

namespace engine {

// Opens (or creates) the store at dbPath, creating missing parent folders with mode 0700.
// Never returns null.
std::unique_ptr<Prefs> OpenSqlitePrefs(const std::string& dbPath, PrefsLogSink log = {});

}  // namespace engine
