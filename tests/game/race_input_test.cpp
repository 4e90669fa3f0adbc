// The tap input on a hand-stepped clock: the alternation rule with its free success after an
// on-screen miss, the combo window, the start judge with its three outcomes, the false-start
// lock, the keyboard, and the network mode's runner interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "game/app/SoundManager.h"
#include "game/race/CharaController.h"
#include "game/race/PlayerInputScript.h"

namespace {

constexpr float kDf = engine::Time::kFixedDeltaTime;
constexpr int kSuc = static_cast<int>(SEID::ButtonRaceSuc);
constexpr int kMiss = static_cast<int>(SEID::ButtonRaceMiss);

class InputTest : public ::testing::Test {
  protected:
    // Also called again by table-driven tests: every row gets a fresh world.
    void SetUp() override {
        world = std::make_unique<engine::World>();
        sounds.clear();
        logs.clear();
        world->log().SetSink([this](std::string_view l) { logs.emplace_back(l); });
        engine::World::BuildScope scope(*world);
        engine::GameObject* go = world->CreateObject("Chara");
        runner = go->AddComponent<CharaController>();
        runner->SetPlayerParameter(50, 50, 50, 50);
        input = go->AddComponent<PlayerInputScript>();
        input->playSE = [this](int id) { sounds.push_back(id); };
    }
    void Frame(double dt) { world->RunFrame(dt); }
    void Frames(int n, double dt) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Gives the start signal inside the next frame (as the race controller's routine does), so
    // the start and the end-of-frame check of the false-start lock share that frame.
    void StartInNextFrame(double dt) {
        world->tweens().DelayedCall(0, [this] { runner->RaceStart(); });
        Frame(dt);
        ASSERT_TRUE(runner->isStarted);
    }
    // Start at game time 2.0 and let more than 0.5 s pass, so the first touch earns nothing.
    void StartAndSettle() {
        Frames(7, 0.25);
        StartInNextFrame(0.25);
        Frames(3, 0.25);
        input->isFirstTouch = true;  // judged already: keep the start bonus out of the way
    }
    float Gain() const { return kDf * (runner->acceleration / 5.0f + 2.5f) * 3.0f; }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(logs.begin(), logs.end(), line));
    }
    void Key(engine::Key k, double dt = 0.05) {
        world->input().QueueKeyDown(k);
        Frame(dt);
    }

    std::unique_ptr<engine::World> world;
    CharaController* runner = nullptr;
    PlayerInputScript* input = nullptr;
    std::vector<int> sounds;
    std::vector<std::string> logs;
};

}  // namespace

TEST_F(InputTest, StartHookMarksThePlayerAndSeedsTheHistory) {
    EXPECT_FALSE(runner->isPlayer);
    Frame(0);
    EXPECT_TRUE(runner->isPlayer);
    EXPECT_EQ(input->keyList, std::vector<int>{-1});
    EXPECT_EQ(input->combo, 0);
    EXPECT_EQ(input->controller(), runner);
    EXPECT_EQ(input->target(), runner);
}

TEST_F(InputTest, LeftFourTimesIsSuccessMissFreeSuccessMiss) {
    StartAndSettle();
    const float g = Gain(), miss = 10 * kDf;
    struct Row {
        int sound;
        float speedChange;
        bool flagAfter;
    };
    const Row rows[] = {
        {kSuc, g, false}, {kMiss, -miss, true}, {kSuc, g, false}, {kMiss, -miss, true}};
    for (const Row& r : rows) {
        const float v = runner->mySpeed;
        sounds.clear();
        input->OnClickButtonL();
        EXPECT_EQ(sounds, std::vector<int>{r.sound});
        EXPECT_NEAR(runner->mySpeed - v, r.speedChange, 1e-5f);
        EXPECT_EQ(input->flagMissTouch, r.flagAfter);
    }
    EXPECT_EQ(input->keyList, (std::vector<int>{-1, 0, 0, 0, 0}));
    EXPECT_EQ(Count("Tap Miss"), 2);
    EXPECT_EQ(input->combo, 0);
}

TEST_F(InputTest, RightAfterRightIsAMissAndEitherSideMayOpen) {
    struct Row {
        bool firstLeft;
    };
    for (Row r : {Row{true}, Row{false}}) {
        SetUp();
        StartAndSettle();
        sounds.clear();
        if (r.firstLeft)
            input->OnClickButtonL();
        else
            input->OnClickButtonR();
        input->OnClickButtonR();
        EXPECT_EQ(sounds, (std::vector<int>{kSuc, r.firstLeft ? kSuc : kMiss}));
    }
}

TEST_F(InputTest, ComboCountsTapsLessThanAFifthOfASecondApart) {
    StartAndSettle();
    input->OnClickButtonL();  // after a long pause: starts the count at 0
    EXPECT_EQ(input->combo, 0);
    struct Row {
        std::vector<double> frames;  // frames between this tap and the previous one
        int combo;
    };
    const Row rows[] = {
        {{0.1}, 1},      {{0.05, 0.05}, 2}, {{0.19}, 3}, {{0.1, 0.09}, 4},
        {{0.1, 0.1}, 0},  // 0.2 s exactly: a new count
        {{0.1}, 1},      {{0.25}, 0},       {{0.1}, 1},  {{0.5}, 0},
    };
    int side = 1;
    for (const Row& r : rows) {
        for (double f : r.frames) Frame(f);
        if (side == 0)
            input->OnClickButtonL();
        else
            input->OnClickButtonR();
        side = 1 - side;
        EXPECT_EQ(input->combo, r.combo);
        EXPECT_EQ(input->intarvalTap, 0.0f);
    }
}

TEST_F(InputTest, IntervalGrowsByFrameTime) {
    Frame(0);
    input->intarvalTap = 0;
    Frames(3, 0.125);
    EXPECT_FLOAT_EQ(input->intarvalTap, 0.375f);
}

TEST_F(InputTest, MissResetsTheCombo) {
    StartAndSettle();
    input->OnClickButtonL();
    Frame(0.1);
    input->OnClickButtonR();
    Frame(0.1);
    input->OnClickButtonL();
    EXPECT_EQ(input->combo, 2);
    input->OnClickButtonL();
    EXPECT_EQ(input->combo, 0);
    // The free success after the miss counts on from 0.
    Frame(0.1);
    input->OnClickButtonL();
    EXPECT_EQ(input->combo, 1);
}

TEST_F(InputTest, TiredRunnerGainsSpeedButNoCombo) {
    StartAndSettle();
    input->OnClickButtonL();
    Frame(0.05);
    input->OnClickButtonR();
    EXPECT_EQ(input->combo, 1);
    runner->myHp = 0;
    Frame(0.05);
    const float v = runner->mySpeed;
    input->OnClickButtonL();
    EXPECT_NEAR(runner->mySpeed - v, Gain(), 1e-5f);
    EXPECT_EQ(input->combo, 0);
}

TEST_F(InputTest, StartWindowsRocketGoodAndLate) {
    // A frame advances game time by at most 1/3 s, so the longer delays take several frames.
    struct Row {
        std::vector<double> frames;  // from the start signal to the first touch
        int bonusTaps;               // free taps on top of the touch itself
        bool rocket;
    };
    const Row rows[] = {{{0.05}, 8, true},
                        {{0.09}, 8, true},
                        {{0.125}, 6, false},
                        {{0.25, 0.05}, 6, false},
                        {{0.25, 0.24}, 6, false},
                        {{0.25, 0.25}, 0, false},
                        {{0.25, 0.25, 0.25}, 0, false}};
    for (const Row& r : rows) {
        double delay = 0;
        for (double f : r.frames) delay += f;
        SetUp();
        logs.clear();
        Frames(7, 0.25);
        StartInNextFrame(0.25);  // start signal at game time 2.0
        ASSERT_EQ(runner->startTime, 2.0f);
        for (double f : r.frames) Frame(f);
        const float v = runner->mySpeed;
        input->OnClickButtonR();
        EXPECT_NEAR(runner->mySpeed - v, (r.bonusTaps + 1) * Gain(), 1e-4f) << delay;
        EXPECT_EQ(input->isRocketStarted, r.rocket) << delay;
        EXPECT_EQ(Count("Rocket Start !!"), r.rocket ? 1 : 0);
        EXPECT_FALSE(input->isFlying);
        EXPECT_TRUE(input->isFirstTouch);
        // The free taps play no sound and leave combo and history alone.
        EXPECT_EQ(sounds.size(), 1u) << delay;
        EXPECT_EQ(input->keyList, (std::vector<int>{-1, 1}));
        // The judge runs once: a later quick touch is an ordinary tap.
        const float v2 = runner->mySpeed;
        input->OnClickButtonL();
        EXPECT_NEAR(runner->mySpeed - v2, Gain(), 1e-5f);
        EXPECT_EQ(Count("Rocket Start !!"), r.rocket ? 1 : 0);
    }
}

TEST_F(InputTest, FalseStartLocksTheControlsUntilOneSecondAfterTheStart) {
    Frames(4, 0.25);  // game time 1.0, during the countdown
    input->OnClickButtonL();
    EXPECT_EQ(Count("Start Miss... "), 1);
    EXPECT_TRUE(input->isFlying);
    EXPECT_EQ(runner->startValue, -1.0f);
    // The false touch is judged like any tap, but the runner has not started.
    EXPECT_EQ(sounds, std::vector<int>{kSuc});
    EXPECT_EQ(input->keyList, (std::vector<int>{-1, 0}));
    EXPECT_EQ(runner->mySpeed, 0.0f);

    Frames(3, 0.25);
    StartInNextFrame(0.25);  // start at 2.0
    EXPECT_EQ(runner->mySpeed, 5.5f);
    // Locked from the false touch until 1 s after the start: on-screen taps and keys alike.
    for (int i = 0; i < 3; ++i) {
        Frame(0.25);  // 2.25, 2.5, 2.75
        const float v = runner->mySpeed;
        input->OnClickButtonR();
        world->input().QueueKeyDown(engine::Key::D);
        EXPECT_EQ(runner->mySpeed, v);
        EXPECT_TRUE(input->isFlying);
    }
    Frame(0.25);  // 3.0: released in this frame; the key queued above was still dropped
    EXPECT_FALSE(input->isFlying);
    EXPECT_EQ(sounds, std::vector<int>{kSuc});
    EXPECT_EQ(input->keyList, (std::vector<int>{-1, 0}));
    const float v = runner->mySpeed;
    input->OnClickButtonR();
    EXPECT_NEAR(runner->mySpeed - v, Gain(), 1e-5f);
    EXPECT_EQ(input->keyList, (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(world->RoutineCount(), 0);
    // The start judge has been used up by the false touch.
    EXPECT_FALSE(input->isRocketStarted);
}

TEST_F(InputTest, FalseStartLockWaitsOutAPause) {
    Frames(2, 0.25);
    input->OnClickButtonL();
    ASSERT_TRUE(input->isFlying);
    Frames(5, 0.25);
    StartInNextFrame(0.25);  // start at 2.0
    world->SetTimeScale(0);
    Frames(20, 0.25);  // paused: game time stands still
    EXPECT_TRUE(input->isFlying);
    world->SetTimeScale(1);
    Frames(3, 0.25);
    EXPECT_TRUE(input->isFlying);
    Frame(0.25);
    EXPECT_FALSE(input->isFlying);
}

TEST_F(InputTest, KeysAAndDTapLeftAndRight) {
    StartAndSettle();
    Key(engine::Key::A);
    Key(engine::Key::D);
    Key(engine::Key::D);
    EXPECT_EQ(sounds, (std::vector<int>{kSuc, kSuc, kMiss}));
    EXPECT_EQ(input->keyList, (std::vector<int>{-1, 0, 1, 1}));
    EXPECT_EQ(input->combo, 0);
    sounds.clear();
    Key(engine::Key::W);
    Key(engine::Key::S);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(input->keyList.size(), 4u);
}

TEST_F(InputTest, KeyboardTapAfterAnOnScreenMissIsJudgedByHistoryAlone) {
    StartAndSettle();
    input->OnClickButtonL();
    input->OnClickButtonL();  // miss: the next on-screen tap is free
    ASSERT_TRUE(input->flagMissTouch);
    sounds.clear();
    Key(engine::Key::D);  // right after left: a success, and the flag stays set
    EXPECT_EQ(sounds, std::vector<int>{kSuc});
    EXPECT_TRUE(input->flagMissTouch);
    input->OnClickButtonR();  // right after right, but free
    EXPECT_EQ(sounds, (std::vector<int>{kSuc, kSuc}));
    EXPECT_FALSE(input->flagMissTouch);
    input->OnClickButtonR();
    EXPECT_EQ(sounds.back(), kMiss);

    // A key repeating the last side is a miss even while a free tap is owed.
    SetUp();
    StartAndSettle();
    input->OnClickButtonL();
    input->OnClickButtonL();
    sounds.clear();
    Key(engine::Key::A);
    EXPECT_EQ(sounds, std::vector<int>{kMiss});
    EXPECT_TRUE(input->flagMissTouch);
}

TEST_F(InputTest, TapsAfterTheFinishStillCountForTheInput) {
    StartAndSettle();
    runner->Goal(1);
    const float v = runner->mySpeed;
    input->OnClickButtonL();
    Frame(0.1);
    input->OnClickButtonR();
    EXPECT_EQ(runner->mySpeed, v);
    EXPECT_EQ(input->combo, 1);
    EXPECT_EQ(sounds, (std::vector<int>{kSuc, kSuc}));
}

TEST_F(InputTest, TapSoundsGoToTheSoundManagerWhenNoHookIsSet) {
    engine::World w;
    w.log().SetEnabled(false);
    SoundManager* sm = SoundManager::Create(w);
    PlayerInputScript* in = nullptr;
    {
        engine::World::BuildScope scope(w);
        engine::GameObject* go = w.CreateObject("Chara");
        go->AddComponent<CharaController>();
        in = go->AddComponent<PlayerInputScript>();
    }
    w.RunFrame(0);
    EXPECT_EQ(in->sm, sm);
}

namespace {

// A stand-in for the networked runner: records what the input tells it.
class FakeNetRunner : public engine::Behaviour, public TapTarget {
  public:
    int successes = 0, misses = 0;
    void ButtonTapSuccese() override { ++successes; }
    void ButtonTapMiss() override { ++misses; }
};

}  // namespace

TEST(InputNetworkMode, TapsAndTheStartJudgeGoToTheNetworkedRunner) {
    engine::World w;
    w.log().SetEnabled(false);
    FakeNetRunner* net = nullptr;
    PlayerInputScript* in = nullptr;
    {
        engine::World::BuildScope scope(w);
        engine::GameObject* go = w.CreateObject("Player");
        net = go->AddComponent<FakeNetRunner>();
        in = go->AddComponent<PlayerInputScript>();
        in->isNetworkMode = true;
        in->playSE = [](int) {};
    }
    w.RunFrame(0.25);
    EXPECT_TRUE(net->isPlayer);
    EXPECT_EQ(in->netController(), net);
    EXPECT_EQ(in->controller(), nullptr);
    net->startTime = static_cast<float>(w.time().time);
    w.RunFrame(0.05);
    in->OnClickButtonL();  // rocket start: 8 free taps and the touch
    in->OnClickButtonL();  // miss
    EXPECT_EQ(net->successes, 9);
    EXPECT_EQ(net->misses, 1);
    EXPECT_TRUE(in->isRocketStarted);

    // A false start writes the networked runner's start value.
    FakeNetRunner* net2 = nullptr;
    PlayerInputScript* in2 = nullptr;
    {
        engine::World::BuildScope scope(w);
        engine::GameObject* go = w.CreateObject("Player2");
        net2 = go->AddComponent<FakeNetRunner>();
        in2 = go->AddComponent<PlayerInputScript>();
        in2->isNetworkMode = true;
        in2->playSE = [](int) {};
    }
    w.RunFrame(0.05);
    in2->OnClickButtonR();
    EXPECT_EQ(net2->startValue, -1.0f);
    EXPECT_TRUE(in2->isFlying);
}
