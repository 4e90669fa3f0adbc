// The level select's house video against our advert service on 127.0.0.1, decoded by the
// FFmpeg player: downloaded once and played from the cache on the next visit, and a cut file in
// the cache thrown away, fetched again and played. The game server and the configuration stay
// scripted; only the video comes over the network.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/http/CurlHttpClient.h"
#include "engine/http/FakeHttpClient.h"
#include "engine/ui/RawImage.h"
#include "engine/video/FfmpegVideo.h"
#include "support/AdServiceThread.h"
#include "support/LevelSelectRig.h"
#include "support/RoutedHttpClient.h"
#include "support/TestApp.h"

namespace fs = std::filesystem;
using engine::FakeHttpClient;
using testing_support::AdServiceThread;
using testing_support::TestApp;

namespace {

struct LiveHouseVideo {
    LiveHouseVideo() {
        auto fake = std::make_unique<FakeHttpClient>();
        app.http = fake.get();
        app.world.SetHttp(std::make_unique<testing_support::RoutedHttpClient>(
            svc.base(), engine::MakeCurlHttpClient(), std::move(fake)));
        app.world.SetVideo(engine::MakeFfmpegVideoBackend());
        const std::string config = R"({"myadVideoURLEN":[")" + svc.base() +
                                   R"(ads/v1/creative/house-1.mp4"],"myadJumpURLEN":[")" +
                                   svc.base() + R"(page"]})";
        app.http->SetResponder([config](const FakeHttpClient::Request& r) {
            return r.url.find("ap/adorder/") != std::string::npos
                       ? FakeHttpClient::Json(config)
                       : FakeHttpClient::ConnectionFailed();
        });
        app.Boot();
    }
    // A visit to the level select until the video is on screen; false when it never comes.
    bool Visit() {
        gc = testing_support::EnterLevelSelect(app, 4, 0, true);
        return gc && app.PumpUntil([&] { return testing_support::HouseVideoShown(gc); }, 15);
    }
    int Downloads() {
        auto stats = svc.service().stats();
        auto it = stats.downloadsByName.find("house-1.mp4");
        return it == stats.downloadsByName.end() ? 0 : it->second;
    }
    std::string Cached() const { return app.dataDir() + "/MyAdVideo/house-1.mp4"; }
    std::string Served() const {
        std::ifstream in(svc.dir() + "/creatives/house-1.mp4", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A frame really decoded: the house video's sky blue fills its top rows.
    bool ShowsADecodedFrame() const {
        auto tex = gc->myAdMng->rawImage->texture;
        if (!tex || tex->width <= 0 || tex->height <= 0) return false;
        const std::uint8_t* px = &tex->pixels[(static_cast<std::size_t>(4) * tex->width + 4) * 4];
        return std::abs(px[0] - 92) < 24 && std::abs(px[1] - 173) < 24 &&
               std::abs(px[2] - 242) < 24;
    }

    AdServiceThread svc;
    TestApp app;
    GameController* gc = nullptr;
};

TEST(HouseVideoLive, DownloadedOnceThenPlayedFromTheCache) {
    LiveHouseVideo rig;
    ASSERT_TRUE(rig.Visit());
    EXPECT_EQ(rig.Downloads(), 1);
    EXPECT_TRUE(rig.ShowsADecodedFrame());
    EXPECT_EQ(fs::file_size(rig.Cached()), rig.Served().size());
    const auto written = fs::last_write_time(rig.Cached());

    ASSERT_TRUE(rig.Visit());
    EXPECT_TRUE(rig.ShowsADecodedFrame());
    EXPECT_EQ(rig.Downloads(), 1) << "the second visit plays the cached file";
    EXPECT_EQ(fs::last_write_time(rig.Cached()), written);
}

TEST(HouseVideoLive, ACutFileInTheCacheIsFetchedAgainAndPlayed) {
    LiveHouseVideo rig;
    const std::string whole = rig.Served();
    ASSERT_GT(whole.size(), 1000u);
    fs::create_directories(fs::path(rig.Cached()).parent_path());
    std::ofstream(rig.Cached(), std::ios::binary) << whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(rig.Visit());
    EXPECT_EQ(rig.Downloads(), 1);
    EXPECT_TRUE(rig.ShowsADecodedFrame());
    EXPECT_EQ(fs::file_size(rig.Cached()), whole.size());
    EXPECT_TRUE(rig.app.LogContains("the cached video does not play"));
}

}  // namespace
