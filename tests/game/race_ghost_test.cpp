// The ghost of the level's best run in time attack: a translucent runner in the player's lane
// that runs where the best run was on each fixed step, never takes a place and never changes the
// race, its rewards or anything saved; the setting switches it off.
#include <gtest/gtest.h>

#include "engine/FileStore.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/GameScenes.h"
#include "game/app/HeadlessPlayer.h"
#include "game/profile/DataManager.h"
#include "game/race/CharaController.h"
#include "game/race/GameController.h"
#include "game/race/GhostRunner.h"
#include "game/race/GoalColliderScript.h"
#include "game/race/ReplayFiles.h"
#include "support/TestApp.h"

using engine::FakeHttpClient;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {

struct RaceSeen {
    GameController::ResultSummary result;
    std::array<int, 4> places{};
    std::array<float, 4> times{};
    int coin = 0, xp = 0;
    float bestTime = 0;
    std::string clearData;
    bool ghostSeen = false;
    bool ghostHadCollider = false;
    long ghostChecks = 0, ghostMismatches = 0;
};

// One race of a game on `dir` (whose replays folder it shares), seeded with worldSeed.
RaceSeen Race(const std::string& dir, std::uint64_t worldSeed, bool ghostOn, float tps) {
    TestAppOptions o;
    o.dataDir = dir;
    TestApp app(o);
    app.world.SetFiles(engine::MakeFolderFileStore(dir + "/replays"));
    app.http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
    ghost_setting::Set(app.world.plainPrefs(), ghostOn);
    app.world.random().Seed(worldSeed);
    RegisterGameScenes(app.world, app.settings);
    app.world.LoadScene("Base");
    HeadlessPlayerOptions po;
    po.tapsPerSecond = tps;
    HeadlessPlayer player(app.world, po, [](const std::string&) {});
    RaceSeen seen;
    GameController* gc = nullptr;
    player.onFrame = [&] {
        if (!gc) gc = app.world.FindObjectOfType<GameController>();
        if (!gc || !gc->ghost) return;
        seen.ghostSeen = true;
        GhostRunner* g = gc->ghost;
        seen.ghostHadCollider = seen.ghostHadCollider ||
                                g->gameObject().GetComponent<engine::Collider>() != nullptr ||
                                g->gameObject().GetComponent<CharaController>() != nullptr;
        if (!g->gameObject().activeSelf() || g->steps == 0) return;
        // Where the ghost stands is where its run was after as many fixed steps.
        ++seen.ghostChecks;
        const float at = g->transform().position().x - g->start.x;
        if (at != g->DistanceAt(g->steps)) ++seen.ghostMismatches;
    };
    std::string error;
    EXPECT_EQ(player.Run([&](double s) { app.clock->Advance(s); }, error), 0) << error;
    if (!gc) return seen;
    seen.result = gc->lastResult;
    for (std::size_t i = 0; i < 4; ++i) {
        seen.places[i] = gc->charaList[i]->resultNum;
        seen.times[i] = gc->charaList[i]->raceTime;
    }
    const DataManager& dm = *DataManager::Instance;
    seen.coin = dm.coin;
    seen.xp = dm.GetTrainingPoints(dm.charaSelectNum);
    seen.bestTime = dm.bestTime;
    seen.clearData = dm.timeAttackClearData;
    return seen;
}

}  // namespace

TEST(Ghost, TheGhostRunsTheBestRunAndChangesNoPlaceTimeOrReward) {
    // The same two races on two fresh profiles; the second one with and without the ghost.
    TempDir withDir, withoutDir;
    const RaceSeen firstWith = Race(withDir.path(), 11, true, 13);
    const RaceSeen firstWithout = Race(withoutDir.path(), 11, false, 13);
    EXPECT_FALSE(firstWith.ghostSeen) << "no best run kept before the first race";
    const RaceSeen with = Race(withDir.path(), 12, true, 10);
    const RaceSeen without = Race(withoutDir.path(), 12, false, 10);

    EXPECT_TRUE(with.ghostSeen);
    EXPECT_FALSE(with.ghostHadCollider) << "the finish trigger can never give the ghost a place";
    EXPECT_GT(with.ghostChecks, 100);
    EXPECT_EQ(with.ghostMismatches, 0);
    EXPECT_FALSE(without.ghostSeen);

    EXPECT_EQ(with.places, without.places);
    EXPECT_EQ(with.times, without.times);
    EXPECT_EQ(with.result.rank, without.result.rank);
    EXPECT_EQ(with.result.time, without.result.time);
    EXPECT_EQ(with.result.points, without.result.points);
    EXPECT_EQ(with.result.coins, without.result.coins);
    EXPECT_EQ(with.result.isBest, without.result.isBest);
    EXPECT_EQ(with.coin, without.coin);
    EXPECT_EQ(with.xp, without.xp);
    EXPECT_EQ(with.bestTime, without.bestTime);
    EXPECT_EQ(with.clearData, without.clearData);
}

TEST(Ghost, TheSettingIsOnUntilThePlayerSwitchesItOff) {
    TestApp app;
    EXPECT_TRUE(ghost_setting::IsOn(app.world.plainPrefs()));
    ghost_setting::Set(app.world.plainPrefs(), false);
    EXPECT_FALSE(ghost_setting::IsOn(app.world.plainPrefs()));
    ghost_setting::Set(app.world.plainPrefs(), true);
    EXPECT_TRUE(ghost_setting::IsOn(app.world.plainPrefs()));
}

// The level select's switch turns the ghost off and on, and says which.
TEST(Ghost, TheLevelSelectSwitchTurnsTheGhostOffAndOn) {
    TestApp app;
    app.http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
    app.Boot();
    DataManager::Instance->tutorialMode = 4;
    app.world.LoadScene("GameScene");
    app.RunSeconds(1.0);
    engine::GameObject* sw = app.Find("ButtonGhost");
    ASSERT_NE(sw, nullptr);
    auto label = [&] { return sw->GetComponentInChildren<engine::Text>()->text; };
    EXPECT_EQ(label(), "Ghost: ON");
    ASSERT_TRUE(app.Click("ButtonGhost"));
    EXPECT_FALSE(ghost_setting::IsOn(app.world.plainPrefs()));
    EXPECT_EQ(label(), "Ghost: OFF");
    ASSERT_TRUE(app.Click("ButtonGhost"));
    EXPECT_TRUE(ghost_setting::IsOn(app.world.plainPrefs()));
    EXPECT_EQ(label(), "Ghost: ON");
}
