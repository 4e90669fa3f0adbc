// The online screens in a booted game with no room service: the lobby shows its failure panel,
// and the room screen, entered without a room, goes straight back to the lobby.
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/GamePhase.h"
#include "game/online/LobbyController.h"
#include "game/online/OnlineController.h"
#include "support/TestApp.h"

using testing_support::TestApp;

namespace {

struct OnlineScreens : ::testing::Test {
    TestApp app;
    void SetUp() override {
        app.Boot();
        ASSERT_TRUE(app.RunUntil(
            [&] {
                return app.world.GetActiveScene() &&
                       app.world.GetActiveScene()->name() == "TitleScene" &&
                       !AppManager::Instance->IsFading();
            },
            8.0));
    }
    std::string Active() { return app.world.GetActiveScene()->name(); }
};

TEST_F(OnlineScreens, RoomWithoutARoomReturnsToTheLobby) {
    app.world.LoadScene("RoomScene");
    app.RunFrames(3);
    ASSERT_TRUE(app.RunUntil([&] { return Active() == "LobbyScene"; }, 2.0)) << Active();
}

TEST_F(OnlineScreens, LobbyWithoutAServiceOffersToTryAgain) {
    app.world.LoadScene("LobbyScene");
    ASSERT_TRUE(app.RunUntil([&] { return Active() == "LobbyScene"; }, 2.0));
    app.RunSeconds(0.5);
    auto* lobby = app.world.FindObjectOfType<LobbyController>();
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(lobby->onlineController->connectFailed);
    EXPECT_TRUE(lobby->panelFailed->activeSelf());
    EXPECT_FALSE(lobby->panelSuccess->activeSelf());
    EXPECT_FALSE(lobby->buttonRandomMatching->interactable);
}

}  // namespace
