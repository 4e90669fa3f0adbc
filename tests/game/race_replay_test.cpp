// Race replays: the race scene records its race, and the rules-only simulator runs the file
// again to the same places and times; files from other versions, cut short, too long or out of
// range are refused before anything runs; the game keeps the last race, each level's best and
// the best time's race.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/FileStore.h"
#include "engine/Prefs.h"
#include "game/GameScenes.h"
#include "game/app/HeadlessPlayer.h"
#include "game/profile/DataManager.h"
#include "game/race/CharaController.h"
#include "game/race/GameController.h"
#include "game/race/RaceReplay.h"
#include "game/race/RaceSimulator.h"
#include "game/race/ReplayFiles.h"
#include "game/race/ReplayRun.h"
#include "support/TestApp.h"

using engine::FakeHttpClient;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {

// What the scene showed and what it recorded, side by side. The result is filled during play, the
// replay and its complete flag after the player has stopped.
struct SceneRace {
    RaceResult result;
    RaceReplay replay;
    bool complete = false;
};

// The app is declared after the folder whose path it is given, so it is destroyed first.
struct Rig {
    TempDir dir;
    std::unique_ptr<TestApp> app;
};

// One race of the real game, driven by the headless player at a given frame length.
SceneRace PlayOneRace(std::uint64_t worldSeed, float tps, float firstTouch, double frameSeconds,
                      Rig* keep = nullptr) {
    Rig local;
    // With keep, the app and its folder outlive this call and the caller can look into its stores.
    // Without it both end on return, so the SceneRace has to carry copies.
    Rig& rig = keep ? *keep : local;
    TestAppOptions o;
    o.dataDir = rig.dir.path();
    rig.app = std::make_unique<TestApp>(o);
    TestApp* app = rig.app.get();
    // Each request gets a failed connection, so the race depends on no server.
    app->http->SetResponder(
        [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
    // Seeded before the scene is loaded, so that the draws made from loading onwards follow from
    // worldSeed.
    app->world.random().Seed(worldSeed);
    RegisterGameScenes(app->world, app->settings);
    app->world.LoadScene("Base");
    HeadlessPlayerOptions po;
    po.tapsPerSecond = tps;
    po.firstTouchDelay = firstTouch;
    po.frameSeconds = frameSeconds;
    HeadlessPlayer player(app->world, po, [](const std::string&) {});
    SceneRace out;
    GameController* gc = nullptr;
    // The controller is looked up each frame until it exists, as the run begins in the Base scene.
    // The lanes are copied once, in the first frame in which the race has ended; the finished flag
    // stops later frames from overwriting them.
    player.onFrame = [&] {
        if (!gc) gc = app->world.FindObjectOfType<GameController>();
        if (!gc || out.result.finished || !gc->CheckRaceIsEnd()) return;
        out.result.finished = true;
        out.result.playerLane = gc->playerNum;
        for (std::size_t i = 0; i < 4; ++i)
            out.result.lanes[i] =
                headless_race::ReportLane(*gc->charaList[i], gc->charaList[i]->isPlayer);
    };
    std::string error;
    EXPECT_EQ(player.Run([&](double s) { app->clock->Advance(s); }, error), 0) << error;
    // If no controller ever appeared, complete stays false and the callers' ASSERTs stop there
    // instead of comparing empty races.
    if (gc) {
        out.replay = gc->recorder.replay();
        out.complete = gc->recorder.complete();
    }
    return out;
}

// A made-up replay that decodes but comes from no race. It serves the format tests only; running
// it would not reproduce its time or place.
std::string SomeReplayBytes() {
    RaceReplay r;
    r.seed = 42;
    r.level = 2;
    r.lane = 1;
    r.time = 14.5f;
    r.place = 2;
    r.clockTime = r.clockFrameTime = 10.0;
    r.clockFixedTime = 9.99;
    r.clockFrameStep = 1.0 / 60;
    r.clockFrameCount = 600;
    // The odd step in every seventh frame keeps the step from being uniform, so frames has the
    // several entries that the refusal tests change, such as frames[3].
    for (int i = 0; i < 1000; ++i) r.AddFrame(i % 7 == 0 ? 0.0171 : 1.0 / 60);
    // 140 taps, in frames 200, 205 and so on up to 895. The side alternates: 200 / 5 is 40, giving
    // 0, and 205 / 5 is 41, giving 1.
    for (std::uint32_t f = 200; f < 900; f += 5)
        r.taps.push_back({f, static_cast<std::uint8_t>(f / 5 % 2), f % 3 == 0});
    return EncodeReplay(r);
}

}  // namespace

// What the race scene recorded runs again in the rules-only simulator to the same places and
// the same times, to the bit, at frame lengths that give zero, one and two fixed steps a frame.
TEST(RaceReplay, TheRaceSceneRecordsARaceTheSimulatorRunsAgainToTheFixedStep) {
    struct Case {
        std::uint64_t seed;
        float tps, firstTouch;
        double frame;
    };
    for (const Case k : {Case{11, 13, 0.08f, 1.0 / 60}, Case{5, 9, -0.3f, 1.0 / 144},
                         Case{3, 20, 0.0f, 0.033}, Case{8, 7, 0.4f, 0.02}}) {
        SCOPED_TRACE("seed " + std::to_string(k.seed));
        const SceneRace scene = PlayOneRace(k.seed, k.tps, k.firstTouch, k.frame);
        ASSERT_TRUE(scene.result.finished);
        ASSERT_TRUE(scene.complete);
        // Without taps the comparison below would pass without having tested the player's input at
        // all.
        EXPECT_FALSE(scene.replay.taps.empty());

        // Through the file, as the headless player and the server read it.
        const std::string bytes = EncodeReplay(scene.replay);
        ASSERT_FALSE(bytes.empty());
        EXPECT_LT(bytes.size(), kMaxReplayBytes / 2) << "a race at 144 frames a second fits";
        std::string error;
        const auto back = DecodeReplay(bytes, &error);
        ASSERT_TRUE(back) << error;

        RaceSetup setup;
        // The setup holds a pointer to the decoded replay, so back must live until Run returns.
        // Nothing else is set here: seed, level, lane and taps have to come from the file.
        setup.replay = &*back;
        const RaceResult rules = RaceSimulator(setup).Run();
        ASSERT_TRUE(rules.finished);
        EXPECT_FALSE(rules.replayMismatch);
        EXPECT_EQ(rules.playerLane, scene.result.playerLane);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE("lane " + std::to_string(i));
            EXPECT_EQ(rules.lanes[i].place, scene.result.lanes[i].place);
            EXPECT_EQ(rules.lanes[i].raceTime, scene.result.lanes[i].raceTime);  // to the bit
            EXPECT_EQ(rules.lanes[i].statMaxSpeed, scene.result.lanes[i].statMaxSpeed);
        }
        // The time and place in the file are those of the player's own lane, not of the winner.
        const LaneResult& me = rules.lanes[static_cast<std::size_t>(rules.playerLane)];
        EXPECT_EQ(me.raceTime, back->time);
        EXPECT_EQ(me.place, back->place);

        // The headless player's --replay agrees and says so.
        std::vector<nlohmann::json> lines;
        EXPECT_EQ(
            RunReplay(bytes, error,
                      [&](const std::string& l) { lines.push_back(nlohmann::json::parse(l)); }),
            0)
            << error;
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[1]["place"], 1);
        EXPECT_EQ(lines.back()["event"], "result");
        EXPECT_EQ(lines.back()["agrees"], true);
        // Compared with plain equality: the float has to survive being written as JSON text and
        // parsed again.
        EXPECT_EQ(lines.back()["time"].get<float>(), me.raceTime);
    }
}

TEST(RaceReplay, AReplayWhoseRecordedTimeIsNotItsRacesIsCaught) {
    const SceneRace scene = PlayOneRace(11, 12, 0.1f, 1.0 / 60);
    ASSERT_TRUE(scene.complete);
    RaceReplay forged = scene.replay;
    // Only the stored time is changed. The frames and taps still give the true race, so the run
    // ends normally and the disagreement shows in the comparison. Code 6 stands for a replay that
    // was read but does not bear out its record.
    forged.time -= 0.5f;
    std::string error;
    EXPECT_EQ(RunReplay(EncodeReplay(forged), error, [](const std::string&) {}), 6);
    EXPECT_NE(error.find("another time"), std::string::npos) << error;

    // Taps taken away: the race is another race, slower than recorded.
    RaceReplay fewer = scene.replay;
    // resize keeps the front half, so the start is as recorded and the runner goes untapped later
    // on.
    fewer.taps.resize(fewer.taps.size() / 2);
    EXPECT_EQ(RunReplay(EncodeReplay(fewer), error, [](const std::string&) {}), 6);

    // Frames taken away: the replay ends before its race does.
    RaceReplay shorter = scene.replay;
    shorter.frames.resize(shorter.frames.size() / 2);
    // The taps must go too. Some would lie in frames that no longer exist, and the decoder would
    // refuse the file before the run, which is a different failure from the one tested here.
    shorter.taps.clear();
    EXPECT_EQ(RunReplay(EncodeReplay(shorter), error, [](const std::string&) {}), 6);
    EXPECT_NE(error.find("end of its race"), std::string::npos) << error;
}

TEST(RaceReplay, AReplayOfAnotherRulesVersionIsRefusedWithAClearMessage) {
    std::string bytes = SomeReplayBytes();
    // Shows that the bytes decode before one of them is changed, so the refusal below can only
    // come from the version.
    ASSERT_TRUE(DecodeReplay(bytes, nullptr));
    bytes[6] = static_cast<char>(kRaceRulesVersion + 1);  // the rules version, after magic+format
    std::string error;
    EXPECT_FALSE(DecodeReplay(bytes, &error));
    EXPECT_NE(error.find("race rules version " + std::to_string(kRaceRulesVersion + 1)),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("cannot be run again"), std::string::npos) << error;
    // An unreadable file gives code 1, unlike the 6 of a race that ran and disagreed.
    EXPECT_EQ(RunReplay(bytes, error, [](const std::string&) {}), 1);

    std::string format = SomeReplayBytes();
    // The magic takes bytes 0 to 3, so the format number begins at byte 4.
    format[4] = 9;
    EXPECT_FALSE(DecodeReplay(format, &error));
    EXPECT_NE(error.find("file format 9"), std::string::npos) << error;
}

TEST(RaceReplay, CutShortOversizedOrOutOfRangeReplaysAreRefusedBeforeTheyRun) {
    const std::string bytes = SomeReplayBytes();
    std::string error;
    ASSERT_TRUE(DecodeReplay(bytes, &error)) << error;
    // Tries each shorter length from the empty file to one byte missing, so a cut inside any field
    // must be noticed. The null error pointer also shows that the message is optional.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(DecodeReplay(std::string_view(bytes).substr(0, n), nullptr)) << n;
    EXPECT_FALSE(DecodeReplay(bytes + "x", &error));
    EXPECT_NE(error.find("past its end"), std::string::npos);
    // One byte over the limit. The content is no replay either, yet the message must speak of the
    // size, so the length has to be checked before the header is judged.
    EXPECT_FALSE(DecodeReplay(std::string(kMaxReplayBytes + 1, 'Z'), &error));
    EXPECT_NE(error.find("larger"), std::string::npos);
    EXPECT_FALSE(DecodeReplay("hello world, not a replay at all", &error));

    // Changes one thing in a fresh valid replay and sends it through the file format. An encoder
    // that returns nothing and a decoder that says no both count as refusal, so either side may
    // enforce the rule.
    auto refused = [](auto mutate) {
        std::string e;
        RaceReplay r = *DecodeReplay(SomeReplayBytes(), nullptr);
        mutate(r);
        const std::string b = EncodeReplay(r);
        return b.empty() || !DecodeReplay(b, &e);
    };
    EXPECT_TRUE(refused([](RaceReplay& r) { r.level = 7; }));
    EXPECT_TRUE(refused([](RaceReplay& r) { r.parameter[0] = 101; }));
    EXPECT_TRUE(refused([](RaceReplay& r) { r.lane = 4; }));
    // A frame moves game time by at most a third of a second, so no race could have recorded a
    // step of 0.5.
    EXPECT_TRUE(refused([](RaceReplay& r) { r.frames[3].step = 0.5; }));  // above the frame cap
    EXPECT_TRUE(refused([](RaceReplay& r) { r.frames[3].step = -0.01; }));
    // NaN makes every ordered comparison false, so a check written only as "too small or too
    // large" would let it through.
    EXPECT_TRUE(refused([](RaceReplay& r) { r.frames[3].step = std::nan(""); }));
    // In the valid replay the fixed clock trails the frame clock by 0.01 s; here it trails by 5 s.
    EXPECT_TRUE(refused([](RaceReplay& r) { r.clockFrameTime = r.clockFixedTime + 5; }));
    // The first two taps lie in frames 200 and 205, so swapping them breaks the rising frame
    // order.
    EXPECT_TRUE(refused([](RaceReplay& r) { std::swap(r.taps[0], r.taps[1]); }));
    EXPECT_TRUE(refused([](RaceReplay& r) { r.taps.push_back({999999, 0, false}); }));
    // The loop runs to the limit inclusive, which adds one tap too many. Frame 950 lies after the
    // last tap at 895 and inside the 1000 frames, so neither order nor range can be the reason for
    // refusal.
    EXPECT_TRUE(refused([](RaceReplay& r) {
        for (int i = 0; i <= kMaxReplayTapsPerFrame; ++i) r.taps.push_back({950, 0, false});
    }));
    EXPECT_TRUE(refused([](RaceReplay& r) {
        r.taps.push_back({950, 1, true});
        r.taps.push_back({950, 1, true});
    }));
    // 20 entries of 65535 frames at 1/60 s come to about 21845 s, roughly six hours.
    EXPECT_TRUE(refused([](RaceReplay& r) {
        // Longer than any race: a quarter of an hour of frames.
        for (int i = 0; i < 20; ++i) r.frames.push_back({65535, 1.0 / 60});
    }));
    // The counter-check: one such tap in frame 950 is accepted, so the pair above is refused for
    // being a pair, and the helper does not simply refuse everything.
    EXPECT_FALSE(refused([](RaceReplay& r) { r.taps.push_back({950, 1, true}); }));
}

// The last race, each level's best race and the best time's race are kept in the game's file
// store, not in the profile; a slower race replaces only the last race.
TEST(RaceReplay, TheGameKeepsTheLastRaceEachLevelsBestAndTheBestTimesRace) {
    Rig rig;
    const SceneRace scene = PlayOneRace(11, 12, 0.1f, 1.0 / 60, &rig);
    TestApp* app = rig.app.get();
    engine::FileStore* files = &app->world.files();
    ASSERT_TRUE(scene.complete);
    std::string error;
    auto last = replay_files::Load(*files, replay_files::kLastRace, &error);
    ASSERT_TRUE(last) << error;
    EXPECT_EQ(last->time, scene.replay.time);
    ASSERT_TRUE(replay_files::Load(*files, replay_files::BestOfLevel(0)));
    auto best = replay_files::Load(*files, replay_files::kBestTime);
    ASSERT_TRUE(best) << "the first race is always a new best time";
    // The profile keeps the number and the file store keeps the race, and the two must tell of the
    // same run.
    EXPECT_EQ(best->time, DataManager::Instance->bestTime);
    EXPECT_FALSE(app->world.plainPrefs().HasKey("last-race.zfr"));

    // The changed seed serves as a label: it tells which race each file holds after KeepRace.
    // Passing false says that this race is no new best time.
    RaceReplay slower = *last;
    slower.time += 3;
    slower.seed += 1;
    ASSERT_TRUE(replay_files::KeepRace(*files, slower, false));
    EXPECT_EQ(replay_files::Load(*files, replay_files::kLastRace)->seed, slower.seed);
    EXPECT_EQ(replay_files::Load(*files, replay_files::BestOfLevel(0))->seed, scene.replay.seed);
    EXPECT_EQ(replay_files::Load(*files, replay_files::kBestTime)->seed, scene.replay.seed);
    // Copied from last, which was loaded before the slower race replaced the file. Its seed is
    // therefore the scene's plus 2, distinct from both earlier races.
    RaceReplay faster = *last;
    faster.time -= 1;
    faster.seed += 2;
    ASSERT_TRUE(replay_files::KeepRace(*files, faster, true));
    EXPECT_EQ(replay_files::Load(*files, replay_files::BestOfLevel(0))->seed, faster.seed);
    EXPECT_EQ(replay_files::Load(*files, replay_files::kBestTime)->seed, faster.seed);
}

TEST(FileStore, NamesThatCouldLeaveTheFolderAreRefused) {
    TempDir dir;
    auto store = engine::MakeFolderFileStore(dir.path() + "/replays");
    EXPECT_TRUE(store->Write("best-level-3.zfr", "abc"));
    EXPECT_EQ(store->Read("best-level-3.zfr", 10).value_or(""), "abc");
    // The second argument is a size limit. A file of 3 bytes read with a limit of 2 gives no value
    // rather than its first 2 bytes.
    EXPECT_FALSE(store->Read("best-level-3.zfr", 2)) << "larger than asked for";
    // Parent path, absolute path, empty name, leading dot and both kinds of slash. The backslash
    // is refused on every platform, even where it is an ordinary character in a name.
    for (const char* bad : {"../profile.db", "/etc/passwd", "", ".hidden", "a/b", "a\\b"})
        EXPECT_FALSE(store->Write(bad, "x")) << bad;
    EXPECT_TRUE(store->Remove("best-level-3.zfr"));
    EXPECT_FALSE(store->Read("best-level-3.zfr", 10));
}
