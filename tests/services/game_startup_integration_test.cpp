// The whole game booting against the real game server on 127.0.0.1: the first launch gets a
// user id and the configuration, the next one sends its login record; with no server the title
// still comes.
#include <gtest/gtest.h>

#include "GameServerHarness.h"
#include "engine/Prefs.h"
#include "engine/http/CurlHttpClient.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"
#include "services/gameserver/Settings.h"
#include "support/LoopbackPort.h"
#include "support/TestApp.h"

namespace {

using gameserver::testing::ServerHarness;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

const std::string kSource = ZIPFOOT_SOURCE_DIR;

GameSettings ShippedSettingsOn(int port) {
    GameSettings s;
    std::string error;
    EXPECT_TRUE(s.LoadFile(kSource + "/config/settings.json", error)) << error;
    s.gameServerBase = "http://127.0.0.1:" + std::to_string(port) + "/";
    s.configServerBase = s.gameServerBase;
    return s;
}

// Boots on the shipped settings pointed at port, with the real HTTP client.
void BootAgainst(TestApp& app, int port) {
    app.settings = ShippedSettingsOn(port);
    app.world.SetHttp(engine::MakeCurlHttpClient());
    app.http = nullptr;
    app.Boot();
}

TEST(GameStartUpAgainstServer, FirstLaunchGetsAUserIdAndTheNextSendsALoginRecord) {
    std::string error;
    auto shipped = gameserver::LoadServerSettings(kSource + "/config/gameserver.json", &error);
    ASSERT_TRUE(shipped) << error;
    ServerHarness server("boot", shipped->checkHead, shipped->checkTail);
    std::filesystem::copy_file(kSource + "/config/adorder/0417.txt",
                               server.Dir() / "adorder" / "0417.txt",
                               std::filesystem::copy_options::overwrite_existing);
    server.CaptureLog();
    server.Start();
    TempDir data;
    TestAppOptions o;
    o.dataDir = data.path();
    {
        TestApp app(o);
        BootAgainst(app, server.Port());
        ASSERT_TRUE(app.PumpUntil(
            [] { return DataManager::Instance && DataManager::Instance->UserID == "1"; }, 15))
            << "the first launch asks the server for a user id";
        ASSERT_TRUE(app.PumpUntil(
            [] {
                return AppManager::Instance && AppManager::Instance->WebConf &&
                       AppManager::Instance->WebConf->Loaded;
            },
            15));
        EXPECT_EQ(server.Query("SELECT COUNT(*) FROM users"), 1);
        EXPECT_EQ(server.Query("SELECT COUNT(*) FROM logins"), 0);
        // The id is written with the profile's next flush; any later save of the run does it.
        app.world.securePrefs().Save();
    }
    {
        TestApp app(o);  // the same profile folder: the id is kept
        BootAgainst(app, server.Port());
        ASSERT_TRUE(app.PumpUntil(
            [&] { return server.Query("SELECT COUNT(*) FROM logins WHERE user_id = 1") == 1; }, 15))
            << "a later launch sends its login record; profile id '"
            << (DataManager::Instance ? DataManager::Instance->UserID : "?") << "', server saw "
            << server.LogLinesContaining("loginlog") << " login posts";
        EXPECT_EQ(DataManager::Instance->UserID, "1");
        EXPECT_EQ(server.Query("SELECT COUNT(*) FROM users"), 1);
        app.RunFrames(30);
        EXPECT_EQ(server.Query("SELECT COUNT(*) FROM logins"), 1) << "one login record per run";
    }
}

TEST(GameStartUpAgainstServer, WithNoServerTheTitleStillComes) {
    TestApp app;
    BootAgainst(app, testing_support::UnusedLoopbackPort());
    ASSERT_TRUE(app.PumpUntil(
        [&] {
            auto* scene = app.world.GetActiveScene();
            return scene && scene->name() == "TitleScene";
        },
        15));
    EXPECT_EQ(DataManager::Instance->UserID, "");
}

}  // namespace
