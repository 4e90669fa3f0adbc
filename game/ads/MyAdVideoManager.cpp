/*
 * Plays a cached advert video in its area, fetching the file first when it is missing. Start()
 * records the layout and waits for the remote configuration, then PrepareVideo() picks the address
 * and looks in the cache. A missing file is requested from AppManager and looked for again each
 * second. A file that is there goes through the player's two callbacks: CallbackPrepared() sets
 * the picture and plays, CallbackStarted() shows the area. The flag forVantelWall selects a mode
 * without the advert-off check and without the slide.
 */
#include "game/ads/MyAdVideoManager.h"

#include <filesystem>

#include "engine/Device.h"
#include "engine/FileStore.h"
#include "engine/Tween.h"
#include "engine/Video.h"
#include "engine/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/ScreenAdaptation.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"

namespace fs = std::filesystem;

namespace {
// Null while there is no AppManager or it has no configuration; callers treat that as not ready
// yet.
WebConfig* RemoteConfig() {
    return AppManager::Instance ? AppManager::Instance->WebConf : nullptr;
}
}  // namespace

// Defined here and not in the header, because the unique_ptr member needs the complete VideoPlayer
// type to destroy it.
MyAdVideoManager::MyAdVideoManager() = default;
MyAdVideoManager::~MyAdVideoManager() = default;

std::string MyAdVideoManager::CacheFileName(std::string_view videoUrl) {
    // The query goes first, as a slash inside it would be taken for the last separator:
    // "v/clip.mp4?from=a/b" must give "clip.mp4", not "b". With no query or fragment,
    // find_first_of returns npos and the whole text stays.
    videoUrl = videoUrl.substr(0, videoUrl.find_first_of("?#"));
    const std::size_t slash = videoUrl.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? videoUrl : videoUrl.substr(slash + 1);
    return engine::FileStore::ValidName(name) ? std::string(name) : std::string();
}

// With no DataManager the adverts count as on.
bool MyAdVideoManager::IsAdsOff() const {
    return DataManager::Instance && DataManager::Instance->CheckAdsFreeFlag();
}

// The layout is recorded before anything moves or resizes it: endPosition is where the slide ends,
// and initialSize is the box that each later aspect fit starts from.
void MyAdVideoManager::Start() {
    if (!videoPlayer) videoPlayer = world().video().CreatePlayer();
    videoPlayer->isLooping = true;
    if (rectTfVideoArea) endPosition = rectTfVideoArea->anchoredPosition;
    delayTime = delayForEnterAnime;
    if (rawImage)
        if (auto* rt = rawImage->gameObject().GetComponent<engine::RectTransform>())
            initialSize = rt->size();
    HideVideoArea();
    if (objSpinner) objSpinner->SetActive(true);
    StartRoutine(WaitForWebConfig());
}

// Asks once a second with no limit, then runs PrepareVideo() once; repeats after that come from
// PrepareVideo()'s own delayed call.
engine::Routine MyAdVideoManager::WaitForWebConfig() {
    for (;;) {
        WebConfig* config = RemoteConfig();
        if (config && config->Loaded) break;
        co_await engine::WaitSeconds(1.0f);
    }
    PrepareVideo();
}

void MyAdVideoManager::Update() {
    // Unscaled time keeps the video running at normal speed whatever the game's time scale is.
    if (videoPlayer) videoPlayer->Update(world().time().unscaledDeltaTime);
}

// These callbacks hold a plain pointer to this object, so they are cleared before it goes. The
// player's are dropped ahead of Stop(), so stopping cannot call back in.
void MyAdVideoManager::OnDestroy() {
    if (AppManager::Instance) AppManager::Instance->callbackHideMyAd = nullptr;
    if (videoPlayer) {
        videoPlayer->prepareCompleted = nullptr;
        videoPlayer->started = nullptr;
        videoPlayer->Stop();
    }
}

std::string MyAdVideoManager::GetMyAdSavePath() {
    const std::string path = world().device().temporaryCachePath() + "/" + MyAdVideoCacheFolder;
    // The error_code form does not throw, and a folder that already exists is no error. On failure
    // the path is still returned, and the later file check simply finds nothing.
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) Log("MyAdVideo: cannot create " + path + ": " + ec.message());
    return path;
}

// May run many times in one visit: after the configuration arrives, on each poll, and after a
// damaged file was removed. The address is chosen only while url is empty, so all polls look for
// the same file.
void MyAdVideoManager::PrepareVideo() {
    WebConfig* config = RemoteConfig();
    if (forVantelWall) {
        if (url.empty() && config) url = config->GetMyAdVideoURL(indexOfAd, jumpURL);
    } else {
        // Checked on every pass, so turning adverts off during a download also ends the polling:
        // the return comes before the next delayed call is made.
        if (IsAdsOff()) {
            // Nothing will come, so nothing waits on screen either.
            if (objSpinner) objSpinner->SetActive(false);
            return;
        }
        if (AppManager::Instance)
            AppManager::Instance->callbackHideMyAd = [this] { HideVideoArea(); };
        if (url.empty() && config) url = config->GetMyAdVideoURL(-1, jumpURL);
    }
    if (url.empty()) return;
    const std::string name = CacheFileName(url);
    if (name.empty()) {
        Log("MyAdVideo: no plain file name in " + url);
        return;
    }
    const std::string savePath = GetMyAdSavePath() + "/" + name;
    std::error_code ec;
    // Being there is enough to count as complete, because the download renames the file into place
    // only when it is whole. A failed check reads as missing.
    if (fs::is_regular_file(savePath, ec)) {
        // Both handlers are in place before Prepare(), so an early report is not lost. The path is
        // captured by value because the local one is gone by then.
        videoPlayer->prepareCompleted = [this, savePath](bool ok) {
            CallbackPrepared(ok, savePath);
        };
        videoPlayer->started = [this] { CallbackStarted(); };
        videoPlayer->Prepare(savePath);
        return;
    }
    RequestDownload(savePath);
    // A video that arrives now slides in at once: the player has waited long enough.
    delayTime = 0;
    idTweenPoll_ = world()
                       .tweens()
                       .DelayedCall(1.0f,
                                    [this] {
                                        if (isActiveAndEnabled()) PrepareVideo();
                                    })
                       .SetOwner(gameObject().lifeToken());
}

// Sends one request per visit, however often the poll comes by. The same flag tells
// CallbackPrepared() that a fresh copy was already asked for. The routine runs on AppManager,
// which outlives scene changes, so leaving the screen does not cut the download short.
void MyAdVideoManager::RequestDownload(const std::string& savePath) {
    if (isRequestedDownload) return;
    isRequestedDownload = true;
    if (AppManager* am = AppManager::Instance)
        am->StartRoutine(am->DownloadAndSaveCacheMyAdVideoWebRequest(url, savePath));
}

void MyAdVideoManager::CallbackPrepared(bool ok, const std::string& savePath) {
    if (!ok) {
        // A damaged or cut file in the cache would fail on every visit: throw it away and fetch
        // it again, once per visit, so a copy that is bad at the source cannot loop.
        Log("MyAdVideo: the cached video does not play, fetching it again: " + savePath);
        std::error_code ec;
        fs::remove(savePath, ec);
        // The file is already deleted here, so a later visit starts with a new download.
        if (isRequestedDownload) return;
        PrepareVideo();
        return;
    }
    if (rawImage) {
        rawImage->texture = videoPlayer->texture();
        // Fitted from the recorded size, not the current one, so repeated fits do not add up.
        FixAspectExtensions::FixAspect(*rawImage, initialSize);
    }
    // The area stays hidden until the player reports the start, so no empty frame is shown.
    videoPlayer->Play();
}

void MyAdVideoManager::CallbackStarted() {
    if (!rectTfVideoArea) return;
    engine::GameObject& area = rectTfVideoArea->gameObject();
    if (forVantelWall) {
        rectTfVideoArea->anchoredPosition = endPosition;
        area.SetActive(true);
        if (objSpinner) objSpinner->SetActive(false);
        return;
    }
    // Adverts may have been turned off while the file was being prepared; the area then stays
    // hidden.
    if (IsAdsOff()) return;
    // With an end y of 100 and an offset of 60 the area starts at 160, is at 130 for v = 0.5 and
    // rests at 100. OutBack runs past 1 before settling, so v = 1.1 puts it at 94 for a moment.
    const engine::Vec2 from{endPosition.x, endPosition.y + posOffsetYForEnterAnime};
    rectTfVideoArea->anchoredPosition = from;
    area.SetActive(true);
    engine::RectTransform* rt = rectTfVideoArea;
    const engine::Vec2 to = endPosition;
    // A slide still running from an earlier start would write the same position, so it is
    // cancelled first.
    world().tweens().Cancel(idTweenEnter_);
    idTweenEnter_ = world()
                        .tweens()
                        .Value(0, 1, duringTimeForEnterAnime,
                               [rt, from, to](float v) {
                                   rt->anchoredPosition = {from.x + (to.x - from.x) * v,
                                                           from.y + (to.y - from.y) * v};
                               })
                        .SetEase(engine::Ease::OutBack)
                        .SetDelay(delayTime)
                        .SetOwner(gameObject().lifeToken());
}

void MyAdVideoManager::HideVideoArea() {
    if (rectTfVideoArea) rectTfVideoArea->gameObject().SetActive(false);
}

void MyAdVideoManager::OnClick() {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that accepts both http and https.
    if (jumpURL.rfind("http", 0) == 0) {
        world().device().OpenURL(jumpURL);
        return;
    }
    // A store id: the app stores' own pages are for phones; this platform has none.
    Log("MyAdVideo: no app store on this platform for " + jumpURL);
}
