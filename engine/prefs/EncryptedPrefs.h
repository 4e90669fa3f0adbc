#pragma once
// The encrypting preference store. Same operations, memory model, type rules and failure handling
// as the plain store (engine/prefs/SqlitePrefs.h), and the same table in its own SQLite file; each
// value is sealed with AES-256-GCM together with its type, bound to its key name (so sealed values
// cannot be moved between keys). Key names stay readable.
//
// The 32-byte cipher key is random per install and lives in keyPath (mode 0600, written and
// fsynced before first use). When it is missing a new one is made; when it has the wrong size or
// cannot be read it is renamed to "<keyPath>.damaged-<unix time>" and a new one is made. Values
// sealed under another key, or tampered with, read as missing and are reported once per key; their
// rows stay in the file until the key is set or deleted. While no key can be read or written, the
// store keeps changes in memory only and Save() reports that and retries.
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
