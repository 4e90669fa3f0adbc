// The house video advert on the level select, headless on the stepped clock with the fake video
// player and scripted answers: when the level select shows it, the slide-in of a fresh and of a
// cached video, a configuration without a usable video, adverts off, the tap, a damaged or cut
// download thrown away, and the version texts of the store sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>

#include "engine/render/RenderBackend.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/FakeVideo.h"
#include "game/ads/IOSVersion.h"
#include "game/ads/MyAdVideoArea.h"
#include "game/ads/MyAdVideoManager.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/race/GameController.h"
#include "support/LevelSelectRig.h"
#include "support/ShotsDir.h"
#include "support/TestApp.h"

namespace fs = std::filesystem;
using engine::FakeHttpClient;
using engine::HttpResponse;
using testing_support::TestApp;

namespace {

// The last part of the address, house-1.mp4, is also the file's name in the cache; CachedFile()
// relies on that. Requests are answered by the fake client's responder.
constexpr const char* kVideoUrl = "http://127.0.0.1:9/ads/v1/creative/house-1.mp4";
constexpr const char* kPage = "http://127.0.0.1:9/store/zipfoot";

// Both arguments go between the brackets as they are: the caller quotes and joins the entries, and
// an empty string makes an empty list.
std::string Config(const std::string& videos, const std::string& pages) {
    return R"({"myadVideoURLEN":[)" + videos + R"(],"myadJumpURLEN":[)" + pages + "]}";
}
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}
std::string OneVideo() {
    return Config(Quoted(kVideoUrl), Quoted(kPage));
}

// A download counts as whole when the announced length equals the body's size, so the length is
// taken from the body here. The cut download below differs from this answer in that number alone.
HttpResponse WholeVideo() {
    HttpResponse r =
        FakeHttpClient::Status(200, engine::FakeVideoBackend::FileText(320, 180, 30, 30));
    r.contentLength = static_cast<long long>(r.body.size());
    return r;
}

// Boots the game with a fake video player and scripted answers. The responder holds a pointer to
// this object, so a rig must stay where it was built.
struct HouseVideoRig {
    explicit HouseVideoRig(std::string configBody = OneVideo(),
                           testing_support::TestAppOptions options = {})
        : app(options), config(std::move(configBody)) {
        auto v = std::make_unique<engine::FakeVideoBackend>();
        // The world takes ownership of the player; the plain pointer is kept so that tests can
        // read which files it was asked to prepare. Player and responder are both installed before
        // Boot, so they already serve the requests made while starting.
        video = v.get();
        app.world.SetVideo(std::move(v));
        // The configuration and the video answer are looked up at the moment of each request, so a
        // test can change either one halfway through. An empty configuration stands for a failed
        // connection, which is different from a configuration with empty lists. Video addresses
        // are recorded before they are answered, so requests left waiting count too.
        app.http->SetResponder(
            [this](const FakeHttpClient::Request& r) -> std::optional<HttpResponse> {
                if (r.url.find("ap/adorder/") != std::string::npos)
                    return config.empty() ? FakeHttpClient::ConnectionFailed()
                                          : FakeHttpClient::Json(config);
                if (r.url.find("/ads/v1/creative/") != std::string::npos) {
                    videoUrls.push_back(r.url);
                    return videoAnswer();
                }
                return FakeHttpClient::ConnectionFailed();
            });
        app.Boot();
    }

    // The defaults are a state in which the advert shows. Each call stores the controller it gets
    // back, so a manager pointer taken before another entry has to be fetched again.
    GameController* EnterLevelSelect(int tutorialMode = 4, int finalLevelFlag = 0) {
        gc = testing_support::EnterLevelSelect(app, tutorialMode, finalLevelFlag);
        return gc;
    }
    MyAdVideoManager* Manager() const { return gc ? gc->myAdMng : nullptr; }
    bool AreaShown() const { return testing_support::HouseVideoShown(gc); }
    bool SpinnerShown() const { return Manager() && Manager()->objSpinner->activeInHierarchy(); }
    float AreaY() const { return Manager()->rectTfVideoArea->anchoredPosition.y; }
    std::string CachedFile() const { return app.dataDir() + "/MyAdVideo/house-1.mp4"; }

    TestApp app;
    engine::FakeVideoBackend* video = nullptr;
    std::string config;
    // The answer to a video request; none leaves it waiting for the test's Reply.
    std::function<std::optional<HttpResponse>()> videoAnswer = WholeVideo;
    std::vector<std::string> videoUrls;
    GameController* gc = nullptr;
};

TEST(HouseVideo, TheLevelSelectShowsItUntilTheFinalLevelOpens) {
    struct Case {
        int tutorialMode, finalLevelFlag;
        bool shown;
    };
    // With the final level flag at 0 the advert shows in tutorial modes 4 and 5 but not in 3; a
    // flag of 1 or 2 hides it even in mode 4. Each case gets its own rig, since a video cached by
    // an earlier case would bring the expected download count from 1 to 0.
    for (const Case c : {Case{4, 0, true}, Case{5, 0, true}, Case{3, 0, false}, Case{4, 1, false},
                         Case{4, 2, false}}) {
        HouseVideoRig rig;
        ASSERT_NE(rig.EnterLevelSelect(c.tutorialMode, c.finalLevelFlag), nullptr);
        ASSERT_NE(rig.Manager(), nullptr);
        EXPECT_EQ(rig.Manager()->gameObject().activeInHierarchy(), c.shown)
            << c.tutorialMode << " " << c.finalLevelFlag;
        rig.app.RunSeconds(3);
        EXPECT_EQ(rig.AreaShown(), c.shown) << c.tutorialMode << " " << c.finalLevelFlag;
        EXPECT_EQ(rig.videoUrls.size(), c.shown ? 1u : 0u) << "nothing is fetched for a hidden one";
    }
}

TEST(HouseVideo, AFreshDownloadSlidesInAtOnceAndACachedOneAfterTheDelay) {
    HouseVideoRig rig;
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    MyAdVideoManager* m = rig.Manager();
    const float endY = m->endPosition.y;
    const float delay = m->delayForEnterAnime, during = m->duringTimeForEnterAnime;
    // The next checks need this order: an area that waited for the delay would still be at its
    // full offset after 0.6 of the slide time, while one that left at once is past halfway.
    ASSERT_GT(delay, during);
    ASSERT_TRUE(rig.app.RunUntil([&] { return rig.AreaShown(); }, 3));
    EXPECT_EQ(rig.videoUrls, std::vector<std::string>{kVideoUrl});
    EXPECT_TRUE(fs::is_regular_file(rig.CachedFile()));
    // Placed above its place, then on its way at once.
    EXPECT_FLOAT_EQ(rig.AreaY(), endY + m->posOffsetYForEnterAnime);
    rig.app.RunSeconds(during * 0.6);
    EXPECT_LT(rig.AreaY(), endY + m->posOffsetYForEnterAnime * 0.5f) << "no delay after a download";
    // Together with the step before, 1.6 slide times have passed, so the area must have come to
    // rest exactly at its end position.
    rig.app.RunSeconds(during);
    EXPECT_FLOAT_EQ(rig.AreaY(), endY);
    ASSERT_NE(m->rawImage->texture, nullptr) << "the frames show in the area";
    // Fitted to the designed size with the video's own shape (16:9 here).
    auto* img = m->rawImage->gameObject().GetComponent<engine::RectTransform>();
    EXPECT_NEAR(img->sizeDelta.x / img->sizeDelta.y, 320.0f / 180.0f, 0.01f);
    EXPECT_LE(img->sizeDelta.x, m->initialSize.x + 0.01f);
    EXPECT_LE(img->sizeDelta.y, m->initialSize.y + 0.01f);

    // The next visit plays the cached file: no second download, and the slide waits.
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    // The manager belongs to the screen just entered, so the pointer from the first visit is
    // replaced before it is used again.
    m = rig.Manager();
    ASSERT_TRUE(rig.app.RunUntil([&] { return rig.AreaShown(); }, 3));
    EXPECT_EQ(rig.videoUrls.size(), 1u);
    // After 0.8 of the delay nothing may have moved. The second run brings the total to the whole
    // delay plus the slide time and 0.1 s to spare, by which point the slide is over.
    rig.app.RunSeconds(delay * 0.8);
    EXPECT_FLOAT_EQ(rig.AreaY(), endY + m->posOffsetYForEnterAnime) << "still waiting to slide";
    rig.app.RunSeconds(delay * 0.2 + during + 0.1);
    EXPECT_FLOAT_EQ(rig.AreaY(), endY);
}

TEST(HouseVideo, TheDownloadOutlivesTheScreenAndIsNotAskedForTwice) {
    HouseVideoRig rig;
    // Returning no answer keeps the request open, which lets the test leave and re-enter the
    // screen in the middle of a download.
    rig.videoAnswer = [] { return std::nullopt; };
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    rig.app.RunSeconds(2);
    ASSERT_EQ(rig.videoUrls.size(), 1u);
    const FakeHttpClient::Request& asked = rig.app.http->Last();
    EXPECT_EQ(asked.method, "GET");
    EXPECT_EQ(asked.timeoutSec, 30);
    // The index is taken now, while the video request is the newest one; requests made during the
    // second visit could move the end of the list.
    const std::size_t index = rig.app.http->Count() - 1;

    // Back on the title and in again while the first download still runs.
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    rig.app.RunSeconds(2);
    EXPECT_EQ(rig.videoUrls.size(), 1u) << "one download per file at a time";
    EXPECT_FALSE(rig.AreaShown());
    ASSERT_TRUE(rig.app.http->Reply(index, WholeVideo()));
    ASSERT_TRUE(rig.app.RunUntil([&] { return rig.AreaShown(); }, 3))
        << "the download asked for by the earlier screen serves this one";
}

TEST(HouseVideo, ChoosingALevelHidesItAndTheHookHidesTheArea) {
    HouseVideoRig rig;
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    ASSERT_TRUE(rig.app.RunUntil([&] { return rig.AreaShown(); }, 3));
    // The hook switches off just the video area and leaves the manager's object active, whereas
    // choosing a level switches off the manager's object as well.
    ASSERT_TRUE(AppManager::Instance->callbackHideMyAd);
    AppManager::Instance->callbackHideMyAd();
    EXPECT_FALSE(rig.AreaShown());
    EXPECT_TRUE(rig.Manager()->gameObject().activeInHierarchy());

    rig.gc->OnClickLevelSelect(0);
    EXPECT_FALSE(rig.Manager()->gameObject().activeInHierarchy());
    // activeSelf is asked here because activeInHierarchy would be false anyway under the hidden
    // manager; this shows that the area's own switch is still off.
    EXPECT_FALSE(rig.Manager()->rectTfVideoArea->gameObject().activeSelf());

    AppManager::Instance->LoadScene("TitleScene");
    ASSERT_TRUE(rig.app.RunUntilScene("TitleScene", 3));
    EXPECT_FALSE(AppManager::Instance->callbackHideMyAd) << "cleared with the screen";
}

TEST(HouseVideo, NoUsableVideoInTheConfigurationShowsNothing) {
    // Videos and pages are paired by position, so the lists must have the same length: two videos
    // against one page, or one video against none, show nothing, and neither do two empty lists.
    const std::string two = Quoted(kVideoUrl) + "," + Quoted(kVideoUrl);
    for (const std::string& config :
         {Config(two, Quoted(kPage)), Config("", ""), Config(Quoted(kVideoUrl), ""),
          // Names that are not plain file names never become a path in the cache.
          Config(Quoted("http://127.0.0.1:9/ads/.."), Quoted(kPage)),
          Config(Quoted("http://127.0.0.1:9/ads/?f=../../x"), Quoted(kPage))}) {
        HouseVideoRig rig(config);
        ASSERT_NE(rig.EnterLevelSelect(), nullptr);
        rig.app.RunSeconds(4);
        EXPECT_FALSE(rig.AreaShown()) << config;
        EXPECT_TRUE(rig.videoUrls.empty()) << config;
        // The player's list is checked as well, to show that no path was handed to it for playing.
        EXPECT_TRUE(rig.video->prepared.empty()) << config;
    }
}

TEST(HouseVideo, WithoutAConfigurationTheAreaStaysHiddenAndTheSpinnerShown) {
    // The empty body makes the configuration request fail. Nothing is known about the adverts yet,
    // so the spinner stays on while the manager waits.
    HouseVideoRig rig("");
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    rig.app.RunSeconds(8);
    EXPECT_FALSE(rig.AreaShown());
    EXPECT_TRUE(rig.SpinnerShown());
    EXPECT_TRUE(rig.videoUrls.empty());
    // It keeps checking: a configuration that arrives later brings the video.
    rig.config = OneVideo();
    AppManager::Instance->LoadWebConfig();
    ASSERT_TRUE(rig.app.RunUntil([&] { return rig.AreaShown(); }, 4));
}

TEST(HouseVideo, AdvertsOffShowNothingButTheSecondModeStillShowsItsEntry) {
    HouseVideoRig rig;
    // The profile has to exist before its advert setting can be changed, and the setting has to be
    // in place before the level select opens.
    ASSERT_TRUE(rig.app.RunUntilScene("TitleScene", 8));
    DataManager::Instance->adsFree = 1;
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    rig.app.RunSeconds(4);
    EXPECT_FALSE(rig.AreaShown());
    EXPECT_FALSE(rig.SpinnerShown()) << "nothing waits on screen for a video that never comes";
    EXPECT_TRUE(rig.videoUrls.empty());
    EXPECT_FALSE(AppManager::Instance->callbackHideMyAd);

    // The second mode: one fixed entry, shown whatever the setting, without the slide-in.
    MyAdVideoManager* wall =
        BuildMyAdVideoArea(rig.app.world, rig.gc->dialogLevelSelect, {0, 200}, {240, 135}, false);
    // The mode and the entry's index are set before the object is activated, so both are in place
    // when it starts. Index 0 picks the first video and its page, which is why jumpURL is compared
    // with kPage below.
    wall->forVantelWall = true;
    wall->indexOfAd = 0;
    wall->gameObject().SetActive(true);
    ASSERT_TRUE(rig.app.RunUntil(
        [&] { return wall->rectTfVideoArea->gameObject().activeInHierarchy(); }, 3));
    // The position is read at the first step on which the area is visible. Already being at the
    // end position there is what shows that no slide took place.
    EXPECT_FLOAT_EQ(wall->rectTfVideoArea->anchoredPosition.y, wall->endPosition.y);
    EXPECT_FALSE(wall->objSpinner->activeSelf());
    EXPECT_EQ(wall->jumpURL, kPage);
}

TEST(HouseVideo, TappingOpensAWebPageInTheBrowserAndAStoreIdOnlyLogs) {
    // The page entry can be a web address or a bare store id. The address is opened exactly once;
    // the id opens nothing and leaves a line in the log.
    for (const std::string& page : {std::string(kPage), std::string("1234567890")}) {
        HouseVideoRig rig(Config(Quoted(kVideoUrl), Quoted(page)));
        ASSERT_NE(rig.EnterLevelSelect(), nullptr);
        ASSERT_TRUE(rig.app.RunUntil([&] { return rig.AreaShown(); }, 3));
        rig.app.RunSeconds(2);  // faded in and slid in
        ASSERT_TRUE(rig.app.Click("MyAdVideoArea"));
        if (page == kPage) {
            EXPECT_EQ(rig.app.device->openedUrls, std::vector<std::string>{kPage});
        } else {
            EXPECT_TRUE(rig.app.device->openedUrls.empty());
            EXPECT_TRUE(rig.app.LogContains("no app store on this platform for 1234567890"));
        }
    }
}

TEST(HouseVideo, ACutDownloadIsNeverCachedAndTheNextVisitFetchesItWhole) {
    HouseVideoRig rig;
    // The status is still 200 and the body is a playable video, so the announced length, 100 bytes
    // more than arrived, is the only sign that the download was cut.
    rig.videoAnswer = [] {
        HttpResponse r = WholeVideo();
        r.contentLength += 100;  // the server meant to send more
        return r;
    };
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    rig.app.RunSeconds(4);
    EXPECT_EQ(rig.videoUrls.size(), 1u) << "not retried within the visit";
    EXPECT_FALSE(rig.AreaShown());
    EXPECT_FALSE(fs::exists(rig.CachedFile()));
    // Looking at the whole folder also catches a leftover under a temporary name. The call throws
    // for a missing path, so the folder itself must have been created.
    EXPECT_TRUE(fs::is_empty(rig.app.dataDir() + "/MyAdVideo")) << "no half file left behind";

    rig.videoAnswer = WholeVideo;
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    ASSERT_TRUE(rig.app.RunUntil([&] { return rig.AreaShown(); }, 3));
    EXPECT_EQ(rig.videoUrls.size(), 2u);
}

TEST(HouseVideo, ADamagedCachedFileIsFetchedAgainOnceAndPlays) {
    HouseVideoRig rig;
    // No download has run yet to create the cache folder, so the test makes it. The broken file
    // has to be there before the level select opens, to be taken for a cached video.
    fs::create_directories(rig.app.dataDir() + "/MyAdVideo");
    std::ofstream(rig.CachedFile()) << "FAKEVID";  // cut short
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    ASSERT_TRUE(rig.app.RunUntil([&] { return rig.AreaShown(); }, 4));
    EXPECT_EQ(rig.videoUrls.size(), 1u);
    EXPECT_EQ(rig.video->prepared.size(), 2u) << "the damaged file, then the fresh copy";

    // A copy that is damaged at the source is fetched once per visit, not in a loop.
    AppManager::Instance->LoadScene("TitleScene");
    ASSERT_TRUE(rig.app.RunUntilScene("TitleScene", 3));
    // The cached file is replaced while the title is showing, away from the screen that plays it.
    // The answer below has a matching length, so it passes as a whole download and only the player
    // can find it unusable. The cached copy fails, one fetch brings the request total to 2, that
    // copy fails too and is removed, and no third request follows.
    std::ofstream(rig.CachedFile(), std::ios::trunc) << "not a video";
    rig.videoAnswer = [] {
        HttpResponse r = FakeHttpClient::Status(200, "not a video either");
        r.contentLength = static_cast<long long>(r.body.size());
        return r;
    };
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    rig.app.RunSeconds(6);
    EXPECT_FALSE(rig.AreaShown());
    EXPECT_EQ(rig.videoUrls.size(), 2u);
    EXPECT_FALSE(fs::exists(rig.CachedFile()));
}

struct Window {
    int w, h;
    engine::SystemLanguage language;
};

// GoogleTest finds this function through the type's namespace and uses it to print the parameter.
// The test also builds the picture's file name from it, for example 1280x720-en, so each window
// needs a different text.
void PrintTo(const Window& c, std::ostream* os) {
    *os << c.w << "x" << c.h << (c.language == engine::SystemLanguage::Japanese ? "-ja" : "-en");
}

class HouseVideoPicture : public ::testing::TestWithParam<Window> {};

// The video's frame on screen in its area, inside the window and clear of the level select's
// buttons and texts.
TEST_P(HouseVideoPicture, TheFrameShowsInItsAreaClearOfTheLevelSelect) {
    const Window win = GetParam();
    const engine::Vec2 screen{static_cast<float>(win.w), static_cast<float>(win.h)};
    std::string error;
    // A tiny renderer is tried first, so that a machine without offscreen rendering skips the test
    // before the game is started.
    if (!engine::MakeOffscreenRenderer(8, 8, error)) GTEST_SKIP() << error;
    testing_support::TestAppOptions o;
    o.language = win.language;
    // Both languages' lists, as the shipped configuration has them.
    const std::string jp = R"("myadVideoURLJP":[")" + std::string(kVideoUrl) +
                           R"("],"myadJumpURLJP":[")" + kPage + R"("],)";
    // substr(1) drops the opening brace of the English configuration, so that the Japanese lists,
    // which end in a comma, can be put in front of it within one object.
    HouseVideoRig rig("{" + jp + OneVideo().substr(1), o);
    rig.app.device->screen = screen;
    // The waiting is done with a backend that draws nothing but reports the window's size, so the
    // layout is already the right one. The real renderer takes over for the single frame that is
    // read back, which is why a frame must run before ReadPixels.
    rig.app.world.SetRenderer(std::make_unique<engine::NullRenderBackend>(screen));
    ASSERT_NE(rig.EnterLevelSelect(), nullptr);
    ASSERT_TRUE(rig.app.RunUntil([&] { return rig.AreaShown(); }, 4));
    rig.app.RunSeconds(1.5);  // faded in and slid in

    rig.app.world.SetRenderer(engine::MakeOffscreenRenderer(win.w, win.h, error));
    rig.app.RunFrames(1);
    engine::RgbaImage img;
    ASSERT_TRUE(rig.app.world.renderBackend()->ReadPixels(img));
    std::ostringstream name;
    PrintTo(win, &name);
    EXPECT_TRUE(
        engine::SavePng(img, testing_support::ShotsDir() + "/house-video-" + name.str() + ".png"));

    engine::GameObject* panel = rig.app.Find("LevelPanel");
    ASSERT_NE(panel, nullptr);
    // The level panel is searched before the whole scene, so that a common name such as Title
    // finds the panel's own object. A missing object fails the test and yields an empty rectangle
    // instead of a null access.
    auto rect = [&](const std::string& n) {
        engine::GameObject* go = panel->FindChild(n);
        if (!go) go = rig.app.Find(n);
        EXPECT_NE(go, nullptr) << n;
        return go ? go->GetComponent<engine::RectTransform>()->ScreenRect() : engine::RectF{};
    };
    const engine::RectF area = rect("MyAdVideoArea");
    EXPECT_TRUE(area.x >= 0 && area.y >= 0 && area.x + area.w <= screen.x &&
                area.y + area.h <= screen.y);
    // The comparisons are strict, so rectangles that merely touch do not overlap: one from 0 to 10
    // and another starting at 10 fail the test 10 < 10.
    auto overlaps = [](const engine::RectF& a, const engine::RectF& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (const std::string n :
         {"ButtonLevel0", "ButtonLevel5", "ButtonBack", "ButtonGhost", "Title", "Hint"})
        EXPECT_FALSE(overlaps(area, rect(n))) << n;

    // The pixel at the picture's centre is the frame's own.
    const engine::RectF pic = rect("MyAdVideoImage");
    auto frame = rig.Manager()->rawImage->texture;
    ASSERT_NE(frame, nullptr);
    // Pixels lie row by row with four bytes each. For a frame 320 wide, the pixel at 160, 90
    // starts at byte (90 * 320 + 160) * 4 = 115840.
    auto at = [](const engine::RgbaImage& i, int x, int y) {
        return &i.pixels[(static_cast<std::size_t>(y) * i.width + x) * 4];
    };
    const std::uint8_t* want = at(*frame, frame->width / 2, frame->height / 2);
    const std::uint8_t* got =
        at(img, static_cast<int>(pic.x + pic.w / 2), static_cast<int>(pic.y + pic.h / 2));
    // Red, green and blue are compared and alpha is left out. The tolerance of 6 leaves room for
    // small differences from scaling and blending.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 6) << "channel " << c;
}

// The windows cover a wide, a tall and a 4:3 shape, since the area must stay clear of the buttons
// in each layout; the wide one runs in both languages because text widths differ.
INSTANTIATE_TEST_SUITE_P(Windows, HouseVideoPicture,
                         ::testing::Values(Window{1280, 720, engine::SystemLanguage::English},
                                           Window{1280, 720, engine::SystemLanguage::Japanese},
                                           Window{480, 720, engine::SystemLanguage::English},
                                           Window{800, 600, engine::SystemLanguage::Japanese}));

TEST(HouseVideo, VersionTextsCompareByTheirParts) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers, so 13.10 is later than 13.9, and a part that is not a number
    // counts as 0, which makes 13.x equal to 13.0. When all shared parts are equal the text with
    // more parts is the later one: 13.0 comes after 13, so a missing part is not the same as a
    // zero.
    for (const Case c : {Case{"13.1", "13.1", 0}, Case{"13", "13.1", -1}, Case{"13.1.2", "13.1", 1},
                         Case{"12.4", "13.1", -1}, Case{"14", "13.1", 1}, Case{"13.10", "13.9", 1},
                         Case{"13.x", "13.0", 0}, Case{"", "0", 0}, Case{"13.0", "13", 1}}) {
        EXPECT_EQ(CompareVersionText(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // Swapping the texts must flip the sign exactly, so the function has to return -1, 0 or 1
        // and not just any negative or positive number.
        EXPECT_EQ(CompareVersionText(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
    EXPECT_TRUE(IsIOSVersionOrLater("iOS 13.1", "13.1"));
    EXPECT_TRUE(IsIOSVersionOrLater("iOS 13.1.2", "13.1"));
    // The name in front of the number is ignored. Plain 13 is too early because it has fewer parts
    // than 13.1, while 13.1.2 above passes because it has more.
    EXPECT_FALSE(IsIOSVersionOrLater("iOS 13", "13.1"));
    EXPECT_FALSE(IsIOSVersionOrLater("iOS 12.4.1", "13.1"));
}

}  // namespace
