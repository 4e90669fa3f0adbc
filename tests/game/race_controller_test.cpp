// The single-player race scene on the stepped clock: opponents, lanes, the HUD, pause, the
// point and coin rules, the tutorial's reward offer, and a whole race played headless.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/GameScenes.h"
#include "game/app/AppManager.h"
#include "game/app/HeadlessPlayer.h"
#include "game/profile/DataManager.h"
#include "game/race/CharaController.h"
#include "game/race/GameController.h"
#include "game/race/PlayerInputScript.h"
#include "game/race/RaceSimulator.h"
#include "support/TestApp.h"

using engine::FakeHttpClient;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {

// The responder is installed before Boot in the tests below, so a request sent during start-up
// already meets it. With each request failing at the connection, a test's outcome can't depend on
// a server's answer.
void Offline(TestApp& app) {
    app.http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
}

// Boots, waits for the title and loads the race scene; returns its controller.
GameController* EnterRace(TestApp& app, int tutorialMode = 4) {
    Offline(app);
    app.Boot();
    // Set after Boot, once the DataManager instance is up, and before GameScene loads, so the
    // scene starts with this mode. With the default 4 the level select opens, which the tests that
    // click a level button need.
    DataManager::Instance->tutorialMode = tutorialMode;
    // Both waits ask for the scene's name and for the end of the fade, because the name can
    // already match while the fade is still running.
    app.RunUntil(
        [&] {
            return app.world.GetActiveScene()->name() == "TitleScene" &&
                   !AppManager::Instance->IsFading();
        },
        8);
    AppManager::Instance->LoadScene("GameScene", true);
    app.RunUntil(
        [&] {
            return app.world.GetActiveScene()->name() == "GameScene" &&
                   !AppManager::Instance->IsFading();
        },
        3);
    // The search gives null when no controller is in the scene, so a caller that wants a clear
    // failure asserts on the result before using it.
    return app.world.FindObjectOfType<GameController>();
}

}  // namespace

// Fixed cases pin the reward tables. The last point case shows that points can go below zero:
// fourth place in 23 seconds at level 0 costs 50. The same win in 12.34 seconds is worth 627
// points, or 1381 when it is also a best time.
TEST(RaceRules, PointsAndCoinsFollowPlaceTimeAndLevel) {
    TestApp app;
    GameController* gc = EnterRace(app);
    ASSERT_NE(gc, nullptr);
    struct PointCase {
        int level, rank;
        float time;
        bool best;
        int points;
    };
    for (const PointCase c :
         {PointCase{0, 1, 12.34f, false, 627}, PointCase{0, 1, 12.34f, true, 1381},
          PointCase{3, 2, 12.34f, false, 718}, PointCase{6, 4, 15.00f, false, 518},
          PointCase{0, 4, 23.00f, false, -50}}) {
        // The level is not an argument of either calculation. Both read it from the controller, so
        // it has to be set before each call.
        gc->levelNum = c.level;
        EXPECT_EQ(gc->CalculatePoint(c.rank, c.time, c.best), c.points)
            << c.level << " " << c.rank << " " << c.time;
    }
    struct CoinCase {
        int level, rank;
        bool first;
        int coins;
    };
    // The four first-win cases rise by 800 a level from 1600: level 2 gives 1600 + 2 * 800 = 3200,
    // level 5 gives 5600 and level 6 gives 6400. At level 0 a repeated win earns 400, a quarter of
    // the first one.
    for (const CoinCase c :
         {CoinCase{0, 1, false, 400}, CoinCase{0, 1, true, 1600}, CoinCase{3, 2, false, 750},
          CoinCase{5, 1, true, 5600}, CoinCase{6, 1, true, 6400}, CoinCase{6, 4, false, 200},
          CoinCase{2, 1, true, 3200}}) {
        gc->levelNum = c.level;
        EXPECT_EQ(gc->CalculateCoin(c.rank, c.first), c.coins) << c.level << " " << c.rank;
    }
}

TEST(RaceRules, LevelFourWithCharacterThreeMeetsTwoFourAndFive) {
    TestApp app;
    GameController* gc = EnterRace(app);
    // The opponents are drawn at random, so one draw proves little. Collecting them in a set
    // leaves their order out of the comparison: this pairing must give 2, 4 and 5 each time, in
    // whatever lanes.
    for (int trial = 0; trial < 50; ++trial) {
        auto npc = gc->GetRandomNPCNum(3, 4);
        std::set<int> got(npc.begin(), npc.end());
        EXPECT_EQ(got, (std::set<int>{2, 4, 5}));
    }
    for (int trial = 0; trial < 50; ++trial) {
        auto npc = gc->GetRandomNPCNum(9, 0);  // character 9 is model 1's other version: 1 may run
        std::set<int> got(npc.begin(), npc.end());
        // A set drops duplicates, so a size of three means three different opponents.
        EXPECT_EQ(got.size(), 3u);
        for (int n : npc) EXPECT_TRUE(n >= 0 && n < 4);
    }
}

TEST(RaceRules, TheHumanRunsInItsLaneWithTheYellowMiniMapHandle) {
    TestApp app;
    GameController* gc = EnterRace(app);
    // Both the profile's choice and the controller's own copy are set, and before the click,
    // because the level button is what creates the runners. The 0.40 top speed checked below
    // belongs to character 2.
    DataManager::Instance->charaSelectNum = 2;
    gc->playerSelectNum = 2;
    ASSERT_TRUE(app.Click("ButtonLevel0"));
    ASSERT_EQ(gc->charaList.size(), 4u);
    int humans = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (gc->charaList[i]->isPlayer) {
            ++humans;
            EXPECT_EQ(static_cast<int>(i), gc->playerNum);
            EXPECT_EQ(gc->charaList[i]->gameObject().tag(), "Player");
            EXPECT_FLOAT_EQ(gc->charaList[i]->maxSpeed, 0.40f) << "character 2's statistics";
        }
        // Lanes lie side by side along z while the race runs along x, so z alone tells whether
        // runner i stands in lane i.
        EXPECT_FLOAT_EQ(gc->charaList[i]->transform().position().z,
                        gc->startPoints[i]->position().z);
    }
    EXPECT_EQ(humans, 1);
    // The handles are checked after a few frames of running, not straight after the click.
    app.RunSeconds(0.2);
    for (std::size_t i = 0; i < 4; ++i) {
        engine::Color c = gc->imageHandelMiniMap[i]->color;
        // The yellow is 255, 235, 4 in bytes: 235 / 255 = 0.92156863 and 4 / 255 = 0.015686275.
        // The comparison is exact, so these literals must match the game's own to the last digit.
        engine::Color expected = static_cast<int>(i) == gc->playerNum
                                     ? engine::Color{1, 0.92156863f, 0.015686275f, 1}
                                     : engine::Color::White();
        EXPECT_EQ(c, expected) << i;
    }
    EXPECT_FALSE(app.Click("ButtonLevel1")) << "one set of runners per race scene";
}

// Pauses twice, once in the countdown and once in the race, since different values have to stand
// still in each: the time left before the start, then the runner's position, its race time and the
// clock's text.
TEST(RaceRules, PauseFreezesTheCountdownTheClockAndTheRunners) {
    TestApp app;
    GameController* gc = EnterRace(app);
    ASSERT_TRUE(app.Click("ButtonLevel0"));
    app.RunSeconds(1.0);  // into the countdown
    float left = gc->timeLeftForStart;
    ASSERT_GT(left, 0);
    gc->OnClickPause();
    app.RunSeconds(3.0);
    EXPECT_FLOAT_EQ(gc->timeLeftForStart, left);
    EXPECT_FALSE(gc->flagRaceStarted);
    gc->OnClickRestart();
    // Reaching the start after the resume shows that the countdown goes on from where it stopped
    // and was not merely cancelled.
    ASSERT_TRUE(app.RunUntil([&] { return gc->flagRaceStarted; }, 3));
    app.RunSeconds(1.0);
    CharaController* p = gc->PlayerRunner();
    gc->OnClickPause();
    float x = p->transform().position().x;
    float t = p->raceTime;
    std::string clock = gc->TextRaceTime->text;
    app.RunSeconds(2.0);
    EXPECT_FLOAT_EQ(p->transform().position().x, x);
    EXPECT_FLOAT_EQ(p->raceTime, t);
    EXPECT_EQ(gc->TextRaceTime->text, clock);
    gc->OnClickRestart();
    app.RunSeconds(0.5);
    EXPECT_GT(p->transform().position().x, x);
}

// A paused race takes no input: forty taps on the buttons and keys while paused neither start a
// false start in the countdown nor add speed, combo or stamina use in the race.
TEST(RaceRules, TapsWhilePausedChangeNothing) {
    TestApp app;
    GameController* gc = EnterRace(app);
    ASSERT_TRUE(app.Click("ButtonLevel0"));
    app.RunSeconds(1.0);  // into the countdown
    // Each round sends the same side twice, through the on-screen button and through its key, so
    // both input paths are covered. A frame runs after each round so the queued key is handled
    // while the pause still holds.
    auto tapForty = [&] {
        for (int i = 0; i < 40; ++i) {
            if (i % 2 == 0)
                gc->OnClickButtonL();
            else
                gc->OnClickButtonR();
            app.world.input().QueueKeyDown(i % 2 == 0 ? engine::Key::A : engine::Key::D);
            app.RunFrames(1);
        }
    };
    gc->OnClickPause();
    tapForty();
    PlayerInputScript* in = gc->playerInputScript;
    EXPECT_FALSE(in->isFirstTouch) << "no start judged while paused";
    EXPECT_FALSE(in->isFlying);
    gc->OnClickRestart();
    ASSERT_TRUE(app.RunUntil([&] { return gc->flagRaceStarted; }, 3));
    app.RunSeconds(1.0);
    CharaController* p = gc->PlayerRunner();
    gc->OnClickPause();
    // The values are read after two paused frames, so the snapshot is of the paused state and not
    // of the frame in which the pause was asked for.
    app.RunFrames(2);
    const float speed = p->mySpeed, hp = p->myHp;
    const int combo = in->combo;
    const std::size_t judged = in->keyList.size();
    tapForty();
    // Exact equality on floats is intended: a paused runner's speed and stamina are not updated at
    // all, so even a rounding difference would mean that something ran.
    EXPECT_EQ(p->mySpeed, speed);
    EXPECT_EQ(p->myHp, hp);
    EXPECT_EQ(in->combo, combo);
    EXPECT_EQ(in->keyList.size(), judged);
    gc->OnClickRestart();
    app.RunFrames(1);
    // One frame after the resume the runner may have slowed down, so the check is an upper limit.
    // Forty saved-up taps would show as a gain in speed.
    EXPECT_LE(p->mySpeed, speed) << "nothing was stored up for the resume";
}

// Leaves the tutorial mode of a new profile alone, unlike EnterRace, so the scene opens the
// tutorial and not the level select. A new app for each round keeps the first round's profile out
// of the second.
TEST(RaceRules, TheFirstRaceOffersTheRewardUnlessRewardAdvertsAreOff) {
    for (bool rewardOff : {false, true}) {
        TestApp app;
        Offline(app);
        app.Boot();
        DataManager::Instance->adsRewardFree = rewardOff ? 1 : 0;
        app.RunUntil(
            [&] {
                return app.world.GetActiveScene()->name() == "TitleScene" &&
                       !AppManager::Instance->IsFading();
            },
            8);
        AppManager::Instance->LoadScene("GameScene", true);
        app.RunUntilScene("GameScene", 3);
        app.RunFrames(2);
        GameController* gc = app.world.FindObjectOfType<GameController>();
        ASSERT_NE(gc, nullptr);
        EXPECT_EQ(gc->flagReward, !rewardOff);
        EXPECT_TRUE(gc->dialogTutorial->activeSelf());
        EXPECT_FALSE(gc->dialogLevelSelect->activeSelf());
    }
}

TEST(RaceRules, LaterRacesOfferTheRewardOnlyWithAReadyAdvert) {
    TestApp app;
    GameController* gc = EnterRace(app);
    app.RunFrames(2);
    EXPECT_FALSE(gc->flagReward) << "no configuration, no ready advert";
    EXPECT_TRUE(gc->dialogLevelSelect->activeSelf());
    // Entering the race scene is enough to count as a play; no level was chosen here.
    EXPECT_EQ(DataManager::Instance->playCount, 1);
}

TEST(HeadlessRace, AWholeRaceFromANewProfileLeavesExactlyWhatTheResultSaid) {
    TempDir dir;
    TestAppOptions o;
    // Both apps of this test use this folder. The first is destroyed at the end of the inner
    // block, so the second can know the race's outcome only from what was saved there.
    o.dataDir = dir.path();
    nlohmann::json result;
    std::vector<nlohmann::json> finishes;
    {
        TestApp app(o);
        Offline(app);
        app.world.random().Seed(11);
        RegisterGameScenes(app.world, app.settings);
        app.world.LoadScene("Base");
        HeadlessPlayerOptions po;
        po.tapsPerSecond = 13;
        // The player reports events as lines of JSON. The four finish events are collected, and
        // the result event is kept to be compared with the saved profile.
        HeadlessPlayer player(app.world, po, [&](const std::string& line) {
            auto j = nlohmann::json::parse(line);
            if (j["event"] == "finish") finishes.push_back(j);
            if (j["event"] == "result") result = j;
        });
        // The player is handed a function that moves the stepped clock, so the whole race runs
        // without waiting in real time.
        std::string error;
        ASSERT_EQ(player.Run([&](double s) { app.clock->Advance(s); }, error), 0) << error;
    }
    ASSERT_EQ(finishes.size(), 4u);
    // Two runners given the same place would shrink the set, so equality with 1 to 4 proves that
    // each place was given once.
    std::set<int> places;
    for (auto& f : finishes) places.insert(f["place"].get<int>());
    EXPECT_EQ(places, (std::set<int>{1, 2, 3, 4}));
    ASSERT_TRUE(result.is_object());

    TestApp after(o);
    Offline(after);
    after.Boot();
    DataManager& d = *DataManager::Instance;
    EXPECT_EQ(d.coin, result["coins"].get<int>());
    EXPECT_EQ(d.GetTrainingPoints(0), result["xp"].get<int>());
    EXPECT_FLOAT_EQ(d.bestTime, result["time"].get<float>());
    EXPECT_EQ(d.timeAttackClearData, result["profile"]["timeAttackClearData"].get<std::string>());
    EXPECT_EQ(d.tutorialMode, 2) << "the first race moves the tutorial on";
    EXPECT_EQ(d.playCount, 1);
    // The cleared levels are checked only after a win, as the test does not fix the place the
    // player takes with this seed.
    if (result["place"] == 1) {
        EXPECT_EQ(d.timeAttackClearData, "2,1,0,0,0,0");
    }
}

// The race the player runs is the race the rules-only simulator runs: the real race scene,
// driven by the headless player, against the simulator given the race's seed, the player's
// statistics, the same tapper and the clock as it stood when the start sequence began.
TEST(HeadlessRace, TheRaceSceneRunsTheRulesOnlySimulatorsRace) {
    struct Case {
        std::uint64_t worldSeed;
        float tapsPerSecond, firstTouchDelay;
    };
    // The four cases cover different starts: a touch 0.3 seconds early must be a false start, one
    // at exactly 0 a rocket start, and the two late ones are only compared with the simulator.
    for (const Case k :
         {Case{11, 13, 0.08f}, Case{5, 9, -0.3f}, Case{3, 20, 0.0f}, Case{8, 6, 0.5f}}) {
        SCOPED_TRACE("world seed " + std::to_string(k.worldSeed));
        TempDir dir;
        TestAppOptions o;
        o.dataDir = dir.path();
        TestApp app(o);
        Offline(app);
        app.world.random().Seed(k.worldSeed);
        RegisterGameScenes(app.world, app.settings);
        app.world.LoadScene("Base");
        HeadlessPlayerOptions po;
        po.tapsPerSecond = k.tapsPerSecond;
        po.firstTouchDelay = k.firstTouchDelay;
        HeadlessPlayer player(app.world, po, [](const std::string&) {});
        GameController* gc = nullptr;
        engine::Time before;  // the clock after the last frame before the sequence began
        RaceResult scene;
        player.onFrame = [&] {
            if (!gc) gc = app.world.FindObjectOfType<GameController>();
            // Overwritten on each frame until the start sequence begins, then left alone. The
            // simulator must start from this very clock, or its fixed steps could fall differently
            // between frames and the times would no longer match to the bit.
            if (!gc || !gc->startSequence.begun()) before = app.world.time();
            // The finished flag also works as a latch: the lanes are copied on the first frame on
            // which the race has ended, and later frames can't change them.
            if (!gc || scene.finished || !gc->CheckRaceIsEnd()) return;
            scene.finished = true;
            scene.playerLane = gc->playerNum;
            for (std::size_t i = 0; i < 4; ++i) {
                const CharaController* c = gc->charaList[i];
                scene.lanes[i] = headless_race::ReportLane(*c, c->isPlayer);
            }
            scene.rocketStart = gc->playerInputScript->isRocketStarted;
            scene.falseStart = gc->PlayerRunner()->startValue < 0;
        };
        std::string error;
        ASSERT_EQ(player.Run([&](double s) { app.clock->Advance(s); }, error), 0) << error;
        ASSERT_NE(gc, nullptr);

        const DataManager& dm = *DataManager::Instance;
        // Seed, level and statistics are read back from the finished scene, while tapper and frame
        // length come from the same options the headless player had. A difference in any of them
        // would make it another race.
        RaceSetup setup;
        setup.seed = gc->raceSeed;
        setup.level = gc->levelNum;
        for (int t = 0; t < 4; ++t)
            setup.playerParameter[static_cast<std::size_t>(t)] =
                dm.GetCharaParameter(dm.charaSelectNum, static_cast<ParameterType>(t));
        setup.tapper.tapsPerSecond = k.tapsPerSecond;
        setup.tapper.firstTouchDelay = k.firstTouchDelay;
        setup.frameSeconds = po.frameSeconds;
        setup.clock = before;
        const RaceResult rules = RaceSimulator(setup).Run();

        ASSERT_TRUE(rules.finished);
        // These two checks make sure the special starts really happened, so that the comparisons
        // below are not just two ordinary races agreeing.
        if (k.firstTouchDelay < 0) {
            EXPECT_TRUE(scene.falseStart);
        }
        if (k.firstTouchDelay == 0) {
            EXPECT_TRUE(scene.rocketStart);
        }
        EXPECT_EQ(rules.playerLane, scene.playerLane);
        EXPECT_EQ(rules.rocketStart, scene.rocketStart);
        EXPECT_EQ(rules.falseStart, scene.falseStart);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE("lane " + std::to_string(i));
            EXPECT_EQ(rules.lanes[i].place, scene.lanes[i].place);
            EXPECT_EQ(rules.lanes[i].raceTime, scene.lanes[i].raceTime);  // to the bit
            EXPECT_EQ(rules.lanes[i].statMaxSpeed, scene.lanes[i].statMaxSpeed);
            EXPECT_EQ(rules.lanes[i].statHp, scene.lanes[i].statHp);
        }
    }
}
