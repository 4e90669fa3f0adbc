/*
 * Sends the stored best-time replay only when it can be read, decodes, and has the same time as
 * the one passed in.
 */
#include "game/server/ReplayUpload.h"

#include "engine/Base64.h"
#include "engine/FileStore.h"
#include "engine/World.h"
#include "game/race/ReplayFiles.h"
#include "game/server/WebRequestManager.h"

void UploadBestTimeReplay(WebRequestManager& web, const std::string& uid, float bestTime) {
    engine::FileStore& files = web.world().files();
    auto bytes = files.Read(replay_files::kBestTime, kMaxReplayBytes);
    if (!bytes) return;
    auto replay = DecodeReplay(*bytes, nullptr);
    // Both times are compared as whole milliseconds, not as raw floats.
    if (!replay || RaceTimeMillis(replay->time) != RaceTimeMillis(bestTime)) return;
    web.SendReplayTime(uid, engine::Base64Encode(*bytes));
}
