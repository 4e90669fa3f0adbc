/*
 * Opens the plain and the encrypting store of one data folder and hands both to the world.
 */
#include "engine/prefs/ProfileStores.h"

#include "engine/World.h"
#include "engine/prefs/EncryptedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "engine/prefs/SwappedStores.h"

namespace engine {

void OpenProfileStores(World& world, const std::string& dir, const PrefsLogSink& log) {
    const std::string plain = dir + "/settings.db";
    const std::string sealed = dir + "/profile.db";
    // Has to come before either store opens, because it renames files that an open SQLite
    // connection would keep using.
    PutBackSwappedStores(plain, sealed, log);
    world.SetPrefs(OpenSqlitePrefs(plain, log),
                   OpenEncryptedPrefs(sealed, dir + "/profile.key", log));
}

}  // namespace engine
