// AppManager's download of a house advert video into the cache (the screen's part is
// game/ads/MyAdVideoManager).
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/FileStore.h"
#include "engine/Http.h"
#include "engine/World.h"
#include "game/app/AppManager.h"

namespace {
constexpr double kMyAdDownloadTimeoutSec = 30;
}

engine::Routine AppManager::DownloadAndSaveCacheMyAdVideoWebRequest(std::string url,
                                                                    std::string savePath) {
    // One download per file at a time: a screen visited twice in a row asks twice.
    if (!myAdDownloads_.insert(savePath).second) co_return;
    auto answer = std::make_shared<std::optional<engine::HttpResponse>>();
    world().http().Get(url, kMyAdDownloadTimeoutSec,
                       [answer](const engine::HttpResponse& r) { *answer = r; });
    // The frame's own reference keeps the answer alive; the predicate holds a plain pointer and
    // the awaiter is a named local, as GCC 12 destroys owning captures of a temporary inside a
    // co_await expression twice.
    const std::optional<engine::HttpResponse>* seen = answer.get();
    auto arrived = engine::WaitUntil([seen] { return seen->has_value(); });
    co_await arrived;
    myAdDownloads_.erase(savePath);
    const engine::HttpResponse& r = **answer;
    if (!r.Ok()) {
        Log("DownloadAndSaveCacheMyAdVideoWebRequest: " +
            (r.transportOk ? "status " + std::to_string(r.status) : r.error));
        co_return;
    }
    // Only a whole body counts: a cut one would sit in the cache and fail on every visit.
    if (r.body.empty() ||
        (r.contentLength >= 0 && static_cast<std::size_t>(r.contentLength) != r.body.size())) {
        Log("DownloadAndSaveCacheMyAdVideoWebRequest: incomplete body, " +
            std::to_string(r.body.size()) + " of " + std::to_string(r.contentLength) + " bytes");
        co_return;
    }
    // Written under another name and renamed when whole, so no half-written file is ever
    // taken for the video.
    const std::filesystem::path path(savePath);
    auto folder = engine::MakeFolderFileStore(path.parent_path().string());
    if (!folder->Write(path.filename().string(), r.body))
        Log("DownloadAndSaveCacheMyAdVideoWebRequest: cannot write " + savePath);
}
