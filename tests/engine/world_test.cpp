// The engine core on a stepped clock: hooks, scenes, the fixed step, routines, tweens, triggers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Sixty frames make one second, so the frame counts below read as times: 18 frames are 0.3 s and
// 30 are 0.5 s. Changing this means working out those counts again.
constexpr double kFrame = 1.0 / 60.0;

// Writes hook calls as "name:hook" into a list that belongs to the test. The list has to outlive
// the World, because OnDisable and OnDestroy write to it too. With log left null, a Recorder just
// counts fixed steps.
struct Recorder : Behaviour {
    std::vector<std::string>* log = nullptr;
    int wired = 0;
    int fixedSteps = 0;
    void Note(const char* what) {
        if (log) log->push_back(gameObject().name() + ":" + what);
    }
    void Awake() override {
        Note("Awake");
        // The scene builder sets wired to 7 after AddComponent has returned. If Awake ran inside
        // AddComponent, log would still be null and "A:Awake" would be missing from the list
        // altogether.
        if (wired != 7) Note("not wired");
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // Counted and not logged: whether a fixed step falls in a given frame depends on the
    // accumulated time, and an extra entry would shift the indices the hook order test compares.
    void FixedUpdate() override { ++fixedSteps; }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// Adds nothing to Behaviour; the routine tests need some component on an object to call
// StartRoutine on.
struct Runner : Behaviour {};

void Frames(World& w, int frames, double dt = kFrame) {
    for (int i = 0; i < frames; ++i) w.RunFrame(dt);
}

}  // namespace

TEST(World, SceneBuildersWireFieldsBeforeAwakeAndHooksComeInOrder) {
    std::vector<std::string> log;  // before the World: its objects still log while it goes
    World w;
    w.RegisterScene("S", [&](World& world, Scene&) {
        auto* r = world.CreateObject("A")->AddComponent<Recorder>();
        r->log = &log;
        r->wired = 7;
    });
    w.LoadScene("S");
    Frames(w, 1);
    // ASSERT and not EXPECT, since the indexing below would read past the end of a shorter list.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "A:Awake");
    EXPECT_EQ(log[1], "A:OnEnable");
    EXPECT_EQ(log[2], "A:Start");
    EXPECT_EQ(log[3], "A:Update");
    EXPECT_EQ(log[4], "A:LateUpdate");
    log.clear();
    w.Find("A")->SetActive(false);
    // No frame runs between SetActive and this check, so OnDisable has to be called from within
    // SetActive itself.
    EXPECT_EQ(log, std::vector<std::string>{"A:OnDisable"});
    Frames(w, 1);
    EXPECT_EQ(log.size(), 1u) << "an inactive object gets no updates";
    EXPECT_EQ(w.Find("A"), nullptr) << "Find sees active objects only";
}

TEST(World, SingleLoadsUnloadTheOldSceneButKeepSurvivors) {
    World w;
    std::vector<std::string> unloaded;
    w.sceneUnloaded().Add([&](Scene& s) { unloaded.push_back(s.name()); });
    int loads = 0;
    w.sceneLoaded().Add([&](Scene&, LoadSceneMode) { ++loads; });
    w.RegisterScene("Base", [](World& world, Scene&) {
        // Marked while Base is still being built, so the later single load of Title removes
        // BaseOnly but leaves Manager.
        world.DontDestroyOnLoad(world.CreateObject("Manager"));
        world.CreateObject("BaseOnly");
    });
    w.RegisterScene("Title", [](World& world, Scene&) { world.CreateObject("TitleRoot"); });
    w.RegisterScene("Dialog", [](World& world, Scene&) { world.CreateObject("DialogRoot"); });
    w.LoadScene("Base");
    Frames(w, 1);
    EXPECT_EQ(w.sceneCount(), 1);
    w.LoadScene("Title");
    Frames(w, 1);
    EXPECT_EQ(unloaded, std::vector<std::string>{"Base"});
    EXPECT_NE(w.Find("Manager"), nullptr);
    EXPECT_EQ(w.Find("BaseOnly"), nullptr);
    EXPECT_EQ(w.GetActiveScene()->name(), "Title");
    w.LoadScene("Dialog", LoadSceneMode::Additive);
    Frames(w, 1);
    // Title and Dialog. The object kept from Base does not count as a further scene.
    EXPECT_EQ(w.sceneCount(), 2);
    EXPECT_EQ(w.GetActiveScene()->name(), "Title") << "an additive load keeps the active scene";
    w.UnloadScene(w.GetSceneByName("Dialog"));
    Frames(w, 1);
    EXPECT_EQ(w.sceneCount(), 1);
    EXPECT_EQ(w.Find("DialogRoot"), nullptr);
    // One event each for Base, Title and Dialog, the additive load included; unloading Dialog adds
    // none.
    EXPECT_EQ(loads, 3);
}

TEST(World, FixedStepRunsFiftyTimesASecondAndStopsWhenPaused) {
    World w;
    Recorder* r = w.CreateObject("R")->AddComponent<Recorder>();
    Frames(w, 60);
    // Sixty frames are one second, and at 0.02 s a step that makes 50 steps: some frames run a
    // step and some run none.
    EXPECT_EQ(r->fixedSteps, 50);
    w.SetTimeScale(0);
    Frames(w, 60);
    EXPECT_EQ(r->fixedSteps, 50);
    w.SetTimeScale(1);
    w.RunFrame(5.0);  // a very slow frame advances game time by at most a third of a second
    // A third of a second holds 16.67 steps of 0.02 s. With time left over from earlier frames
    // that can become 17, but not the 250 that five full seconds would give.
    EXPECT_LE(r->fixedSteps, 50 + 17);
}

namespace {
// The coroutine keeps references to log and w, not copies, so both must live until it has ended or
// been stopped.
Routine Steps(std::vector<std::string>& log, World& w) {
    log.push_back("begin");
    co_await NextFrame();
    log.push_back("frame " + std::to_string(w.time().frameCount));
    co_await WaitSeconds(0.5f);
    log.push_back("half");
    co_await EndOfFrame();
    log.push_back("end of frame");
}
Routine Child(int& counter) {
    co_await NextFrame();
    ++counter;
    co_await NextFrame();
    ++counter;
}
// Awaiting a Routine runs it to its end before going on. The first child counts on frames 1 and 2;
// the second starts within frame 2, counts on frames 3 and 4, and done is set in frame 4 as well.
Routine Parent(int& counter, bool& done) {
    co_await Child(counter);
    co_await Child(counter);
    done = true;
}
// Counts before it waits, so starting it adds one tick at once and each later frame adds one more.
Routine Forever(int& ticks) {
    while (true) {
        ++ticks;
        co_await NextFrame();
    }
}
}  // namespace

TEST(Routines, RunAtOnceToTheFirstWaitThenResumeOnLaterFrames) {
    World w;
    auto* b = w.CreateObject("R")->AddComponent<Runner>();
    std::vector<std::string> log;
    Frames(w, 1);
    long startFrame = w.time().frameCount;
    b->StartRoutine(Steps(log, w));
    EXPECT_EQ(log, std::vector<std::string>{"begin"});
    Frames(w, 1);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "frame " + std::to_string(startFrame + 1));
    // The 0.5 s wait began in the frame that logged the second entry and lasts 30 frames. After 29
    // nothing may have changed; the next frame brings both "half" and "end of frame".
    Frames(w, 29);
    EXPECT_EQ(log.size(), 2u);
    Frames(w, 1);
    ASSERT_EQ(log.size(), 4u) << "half a second later, then the end of that frame";
    EXPECT_EQ(w.RoutineCount(), 0);
}

TEST(Routines, NestedRoutinesRunToTheirEnd) {
    World w;
    auto* b = w.CreateObject("R")->AddComponent<Runner>();
    int counter = 0;
    bool done = false;
    b->StartRoutine(Parent(counter, done));
    Frames(w, 3);
    EXPECT_EQ(counter, 3);
    EXPECT_FALSE(done);
    Frames(w, 1);
    EXPECT_EQ(counter, 4);
    EXPECT_TRUE(done);
}

TEST(Routines, GameSecondsStandStillWhilePausedRealSecondsDoNot) {
    World w;
    auto* b = w.CreateObject("R")->AddComponent<Runner>();
    bool game = false, real = false;
    // The lambda captures nothing on purpose of lifetime: captures would live in the lambda
    // object, while parameters are kept in the coroutine's own frame. The flag is still a
    // reference to the test's variable.
    auto wait = [](bool& flag, bool realtime) -> Routine {
        if (realtime)
            co_await WaitRealtime(0.5f);
        else
            co_await WaitSeconds(0.5f);
        flag = true;
    };
    b->StartRoutine(wait(game, false));
    b->StartRoutine(wait(real, true));
    w.SetTimeScale(0);
    Frames(w, 60);
    EXPECT_FALSE(game);
    EXPECT_TRUE(real);
    w.SetTimeScale(1);
    // Thirty frames make up the 0.5 s of game time, and one is spare for rounding. None of the 60
    // paused frames counted towards it.
    Frames(w, 31);
    EXPECT_TRUE(game);
}

TEST(Routines, StopWithTheirOwner) {
    World w;
    GameObject* go = w.CreateObject("R");
    auto* b = go->AddComponent<Runner>();
    int ticks = 0;
    b->StartRoutine(Forever(ticks));
    Frames(w, 3);
    // One tick on starting and one for each of the three frames.
    EXPECT_EQ(ticks, 4);
    go->SetActive(false);
    Frames(w, 3);
    EXPECT_EQ(ticks, 4) << "deactivating the object stops its routines";
    go->SetActive(true);
    // Activating the object does not bring the old routine back. The new one ticks once on
    // starting, which makes 5, and is destroyed with its owner before a frame can add another.
    b->StartRoutine(Forever(ticks));
    w.Destroy(go);
    Frames(w, 3);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(w.RoutineCount(), 0);
}

TEST(Tweens, DelayedCallsChainWithoutDrift) {
    World w;
    std::vector<long> fired;
    // A std::function held by name, because the callback has to pass itself on to the next
    // DelayedCall. It captures itself by reference and so must outlive the last call; the size
    // check ends the chain at twelve.
    std::function<void()> chain = [&] {
        fired.push_back(w.time().frameCount);
        if (fired.size() < 12) w.tweens().DelayedCall(0.3f, chain);
    };
    w.tweens().DelayedCall(0.3f, chain);
    // Twelve delays of 18 frames end on frame 216, with two frames to spare. If every delay were
    // rounded up by one frame, the last call would come on frame 228 and the count below would
    // fail.
    Frames(w, 12 * 18 + 2);
    ASSERT_EQ(fired.size(), 12u);
    EXPECT_EQ(fired.back(), 12 * 18) << "twelve ticks of 0.3 s are 3.6 s";
}

TEST(Tweens, RealTimeTweensRunWhilePausedAndCancelStopsThem) {
    World w;
    float game = 0, real = 0;
    bool completed = false;
    w.tweens().Value(0, 1, 0.5f, [&](float v) { game = v; });
    w.tweens().Value(0, 1, 0.5f, [&](float v) { real = v; }).SetRealtime().OnComplete([&] {
        completed = true;
    });
    int cancelled = w.tweens().DelayedCall(
        0.1f, [] { FAIL() << "cancelled"; }, true);
    w.tweens().Cancel(cancelled);
    w.SetTimeScale(0);
    // Forty frames are 0.67 s of real time, enough for the 0.5 s tween to finish and for the
    // cancelled 0.1 s call to have fired if it were still there.
    Frames(w, 40);
    EXPECT_EQ(game, 0.0f);
    EXPECT_EQ(real, 1.0f);
    EXPECT_TRUE(completed);
}

TEST(Tweens, EasingPingPongAndOwners) {
    World w;
    float peak = 0;
    // Keeps the highest value seen, because the overshoot happens on the way and would not show in
    // the value the tween ends on.
    w.tweens().Value(0, 1, 0.4f, [&](float v) { peak = std::max(peak, v); }).SetEase(Ease::OutBack);
    Frames(w, 30);
    EXPECT_GT(peak, 1.0f) << "out-back overshoots a little";
    EXPECT_LT(peak, 1.2f);

    float v = 0;
    int id = w.tweens().Value(0, 1, 0.5f, [&](float x) { v = x; }).SetLoopPingPong();
    Frames(w, 45);  // 0.75 s: on the way back
    EXPECT_NEAR(v, 0.5f, 0.05f);
    // A plain 0.5 s tween would have ended by now. This one turned at 1 after 30 frames, came back
    // halfway in 15, and runs until it is cancelled.
    EXPECT_TRUE(w.tweens().IsTweening(id));
    w.tweens().Cancel(id);
    EXPECT_FALSE(w.tweens().IsTweening(id));

    GameObject* owner = w.CreateObject("Owner");
    int calls = 0;
    w.tweens().Value(0, 1, 1.0f, [&](float) { ++calls; }).SetOwner(owner->lifeToken());
    Frames(w, 2);
    int before = calls;
    w.Destroy(owner);
    Frames(w, 5);
    // One more call is allowed, as the check does not settle whether the tween stops at Destroy or
    // a step later.
    EXPECT_LE(calls, before + 1) << "a tween stops with its owner";
}

namespace {
struct TriggerProbe : Behaviour {
    int entered = 0;
    void OnTriggerEnter(Collider&) override { ++entered; }
};
struct Mover : Behaviour {
    // Moves 10 units a second, which is 0.2 for each fixed step of 0.02 s.
    void FixedUpdate() override {
        transform().localPosition.x += 10 * world().time().fixedDeltaTime;
    }
};
}  // namespace

TEST(World, TriggersReportEachEntryOnce) {
    World w;
    GameObject* goal = w.CreateObject("Goal");
    goal->transform().localPosition = {10, 0, 0};
    auto* box = goal->AddComponent<Collider>();
    box->isTrigger = true;
    box->size = {0.2f, 4, 20};
    auto* probe = goal->AddComponent<TriggerProbe>();
    GameObject* runner = w.CreateObject("Chara");
    runner->AddComponent<Collider>()->size = {0.5f, 1, 0.5f};
    runner->AddComponent<Mover>();
    // Two seconds carry the runner 20 units, right through the goal at 10. The boxes are 0.2 and
    // 0.5 wide, so they overlap for about 0.7 units, several steps in a row, and that must still
    // count as one entry.
    Frames(w, 120);
    EXPECT_EQ(probe->entered, 1);
}

TEST(World, RandomDrawsSpreadEvenlyForAnySeed) {
    // The extremes matter here: some generators get stuck when their state is all zeros, so a seed
    // of 0 has to spread as well as others.
    for (std::uint64_t seed : {0ull, 1ull, 0xffffffffffffffffull}) {
        engine::Random r(seed);
        std::array<int, 4> counts{};
        double sum = 0;
        constexpr int kDraws = 40000;
        for (int i = 0; i < kDraws; ++i) {
            // The upper end of an integer range is excluded, so the draws are 0 to 3 and fit the
            // four counters.
            ++counts[static_cast<std::size_t>(r.Range(0, 4))];
            sum += r.Value();
        }
        // About 10000 draws are expected for each number, give or take 1000.
        for (int c : counts) EXPECT_NEAR(c, kDraws / 4, kDraws / 40) << "seed " << seed;
        EXPECT_NEAR(sum / kDraws, 0.5, 0.01) << "seed " << seed;
    }
    engine::Random a(1), b(2);
    int same = 0;
    // Neighbouring seeds must give unrelated streams: a single equal pair at the same position
    // fails the test.
    for (int i = 0; i < 100; ++i) same += a() == b();
    EXPECT_EQ(same, 0);
}

// The draws are our own arithmetic, so a seed gives these numbers with any compiler and standard
// library; a race pinned by its seed depends on it.
TEST(World, RandomIntegerDrawsArePinnedForASeed) {
    engine::Random r(7);
    std::vector<int> small, large;
    for (int i = 0; i < 8; ++i) small.push_back(r.Range(0, 100));
    // Goes on in the same stream after the eight small draws, so a draw added or removed above
    // changes these numbers too.
    for (int i = 0; i < 4; ++i) large.push_back(r.Range(-5, 1000000));
    EXPECT_EQ(small, (std::vector<int>{94, 74, 38, 64, 64, 21, 16, 96}));
    EXPECT_EQ(large, (std::vector<int>{989753, 960794, 265608, 666161}));
    engine::Random full(7);
    for (int i = 0; i < 1000; ++i) {
        // The widest range an int allows. Its width, 4294967295, does not fit an int, so the
        // arithmetic inside has to be wider; the upper end is still excluded.
        const int v = full.Range(-2147483647 - 1, 2147483647);
        EXPECT_LT(v, 2147483647);
    }
}

TEST(World, SeededRandomIsRepeatableAndFloatRangesIncludeTheirEnds) {
    World a, b;
    a.random().Seed(42);
    b.random().Seed(42);
    // Each World has its own generator: drawing from the two in turn does not disturb either
    // stream.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.random().Range(0, 4), b.random().Range(0, 4));
    for (int i = 0; i < 1000; ++i) {
        // The argument types choose the rule: a float range may return both of its ends, an
        // integer range stops one short of the upper one.
        float f = a.random().Range(0.05f, 0.15f);
        EXPECT_GE(f, 0.05f);
        EXPECT_LE(f, 0.15f);
        int n = a.random().Range(2, 6);
        EXPECT_GE(n, 2);
        EXPECT_LT(n, 6);
    }
}
