/*
 * Encodes a finished race once, writes those bytes under up to three names, and decodes a kept
 * file on request.
 */
#include "game/race/ReplayFiles.h"

#include "engine/FileStore.h"

namespace replay_files {

std::string BestOfLevel(int level) {
    return "best-level-" + std::to_string(level) + ".zfr";
}

std::optional<RaceReplay> Load(engine::FileStore& files, const std::string& name,
                               std::string* error) {
    auto bytes = files.Read(name, kMaxReplayBytes);
    if (!bytes) {
        if (error) *error = "no replay " + name;
        return std::nullopt;
    }
    return DecodeReplay(*bytes, error);
}

bool KeepRace(engine::FileStore& files, const RaceReplay& replay, bool newBestTime) {
    const std::string bytes = EncodeReplay(replay);
    // An empty encoding stops here, before it can overwrite a kept file.
    if (bytes.empty()) return false;
    bool ok = files.Write(kLastRace, bytes);
    const std::string level = BestOfLevel(replay.level);
    auto kept = Load(files, level);
    // A tie keeps the older file, while one that no longer decodes counts as none and is replaced.
    if (!kept || replay.time < kept->time) ok = files.Write(level, bytes) && ok;
    if (newBestTime) ok = files.Write(kBestTime, bytes) && ok;
    return ok;
}

}  // namespace replay_files
