#pragma once
// A plain and an encrypting store whose files traded places (copied back the wrong way round by
// hand, restored from a backup under each other's names). Opened as they are, the plain store
// would read no saved-marker and the encrypting store would see nothing it can open; put back,
// both read as before.
#include <string>

#include "engine/prefs/PrefsLog.h"

namespace engine {

// When the file at plainPath holds only sealed values and the one at sealedPath holds only plain
// values (or is missing or empty), exchanges the two files together with their -wal and -shm
// files and reports it. Anything else is left as it is. True when the files were exchanged.
bool PutBackSwappedStores(const std::string& plainPath, const std::string& sealedPath,
                          const PrefsLogSink& log);

}  // namespace engine
