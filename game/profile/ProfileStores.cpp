/*
 * Opens the plain and the encrypted profile database in one directory and hands both to the world.
 */
#include "game/profile/ProfileStores.h"

#include "engine/World.h"
#include "engine/prefs/EncryptedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "engine/prefs/SwappedStores.h"

void OpenProfileStores(engine::World& world, const std::string& dir,
                       const engine::PrefsLogSink& log) {
    const std::string plain = dir + "/settings.db";
    const std::string sealed = dir + "/profile.db";
    // Works on the two paths, so it has to run before either database is opened.
    engine::PutBackSwappedStores(plain, sealed, log);
    world.SetPrefs(engine::OpenSqlitePrefs(plain, log),
                   engine::OpenEncryptedPrefs(sealed, dir + "/profile.key", log));
}
