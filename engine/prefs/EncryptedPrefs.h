#pragma once
// The encrypting preference store. Same operations, memory model, type rules and failure handling
// as the plain store (engine/prefs/SqlitePrefs.h), and the same table in its own SQLite file; each
// value is sealed with AES-256-GCM together with its type, bound to its key name (so sealed values
// cannot be moved between keys). Key names stay readable.
//
// The 32-byte cipher key is random per install and lives in keyPath (mode 0600, written and
// fsynced before first use). When it is missing a new one is made. Stored values are never left
// under a key that cannot open them, where new saves would bury them: when the key is missing,
// damaged (wrong size, unreadable, not a regular file) or opens none of the stored values, the
// store's file and the key move aside together as "<path>.damaged-<unix time>" (one suffix for
// both, so putting the right key beside the moved file and both back recovers every value) and
// the store starts empty under a new key. Single values that do not open (tampered with) read as
// missing and are reported once per key; their rows stay in the file until the key is set or
// deleted. While no key can be read or written, or the file cannot be written, the store keeps
// changes in memory only and Save() reports that and retries.
#include <memory>
#include <string>

#include "engine/Prefs.h"
#include "engine/prefs/PrefsLog.h"

namespace engine {

// Opens (or creates) the store; missing parent folders of both paths are created with mode 0700.
// Never returns null.
std::unique_ptr<Prefs> OpenEncryptedPrefs(const std::string& dbPath, const std::string& keyPath,
                                          PrefsLogSink log = {});

}  // namespace engine
