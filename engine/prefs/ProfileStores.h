#pragma once
// The profile's three files in the data folder: settings.db (the plain store), profile.db (the
// encrypting store) and profile.key (its key).
#include <string>

#include "engine/prefs/PrefsLog.h"

namespace engine {

class World;

// Opens both stores into the world, first putting back a plain and an encrypting file that
// traded places. Trouble with the files goes to `log`.
void OpenProfileStores(World& world, const std::string& dir, const PrefsLogSink& log);

}  // namespace engine
