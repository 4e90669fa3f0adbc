// The game server races uploaded replays again with the race rules: a replay that gives the
// held best time marks it verified, one that gives another time keeps the entry out of the top
// list, and a replay cut short, too large or not base64 is refused and changes nothing. The game
// uploads its best time's replay once the server has the time, and the ranking list carries the
// marks back.
#include <gtest/gtest.h>

#include "GameClientRig.h"
#include "GameServerHarness.h"
#include "engine/Base64.h"
#include "engine/FileStore.h"
#include "game/race/RaceReplay.h"
#include "game/race/RaceSimulator.h"
#include "game/race/ReplayFiles.h"
#include "game/server/RankingList.h"
#include "game/server/ReplayUpload.h"

namespace gameserver {
namespace {

using nlohmann::json;
using testing::ServerHarness;

// A race recorded the way the race scene records one: 60 frames a second from a fresh clock, a
// steady left-right rhythm from just after the start signal. Its time and place are the ones
// the rules give it.
RaceReplay RecordedRace(std::uint64_t seed, int framesPerTap = 5) {
    RaceReplay r;
    r.seed = seed;
    r.level = 1;
    r.parameter[0] = 70;
    r.clockTime = r.clockFrameTime = 1.0 / 60;
    r.clockFrameStep = 1.0 / 60;
    r.clockFrameCount = 1;
    for (int i = 0; i < 60 * 40; ++i) r.AddFrame(1.0 / 60);
    for (std::uint32_t f = 160; f < 60 * 40; f += static_cast<std::uint32_t>(framesPerTap))
        r.taps.push_back({f, static_cast<std::uint8_t>(f / framesPerTap % 2), false});
    RaceSetup s;
    s.replay = &r;
    RaceSimulator sim(s);
    RaceResult res = sim.Run();
    r.lane = res.playerLane;
    res = RaceSimulator(s).Run();
    const LaneResult& me = res.lanes[static_cast<std::size_t>(res.playerLane)];
    EXPECT_TRUE(res.finished);
    EXPECT_FALSE(res.replayMismatch);
    r.time = me.raceTime;
    r.place = me.place;
    return r;
}

std::string Ms(float seconds) {
    return std::to_string(RaceTimeMillis(seconds));
}

class ReplayCheckTest : public ::testing::Test {
  protected:
    void SetUp() override { h_.Start(); }
    int Err(const json& reply) { return reply.is_object() ? reply.value("errcd", -1) : -1; }
    json Upload(const std::string& uid, const std::string& bytes) {
        return h_.Call("entryreplay_time.php",
                       {{"diu", uid}, {"replay", engine::Base64Encode(bytes)}});
    }
    json Top() { return h_.Call("getranklist_time.php", {{"diu", "0"}, {"limit", "100"}}); }
    ServerHarness h_{"replay"};
};

// Which rows of a list carry the verified mark, by user id.
std::map<int, int> Marks(const json& list) {
    std::map<int, int> m;
    EXPECT_EQ(list["list_verified"].size(), list["list_userid"].size());
    for (std::size_t i = 0; i < list["list_userid"].size(); ++i)
        m[list["list_userid"][i].get<int>()] = list["list_verified"][i].get<int>();
    return m;
}

TEST_F(ReplayCheckTest, AReplayThatGivesTheHeldTimeMarksItVerified) {
    const RaceReplay race = RecordedRace(7);
    const std::string uid = h_.NewUser();
    const std::string other = h_.NewUser();
    ASSERT_EQ(Err(h_.Call("entryrank_time.php", {{"diu", uid}, {"score_time", Ms(race.time)}})), 0);
    ASSERT_EQ(Err(h_.Call("entryrank_time.php", {{"diu", other}, {"score_time", "19000"}})), 0);
    EXPECT_EQ(Marks(Top()), (std::map<int, int>{{std::stoi(uid), 0}, {std::stoi(other), 0}}));

    const json r = Upload(uid, EncodeReplay(race));
    EXPECT_EQ(Err(r), 0);
    EXPECT_EQ(r.value("verified", 0), 1);
    EXPECT_EQ(Marks(Top()), (std::map<int, int>{{std::stoi(uid), 1}, {std::stoi(other), 0}}));
    const json around = h_.Call("getranklist_time.php", {{"diu", uid}, {"limit", "10"}});
    EXPECT_EQ(Marks(around)[std::stoi(uid)], 1);

    // A better time entered later is not the one the replay showed.
    ASSERT_EQ(Err(h_.Call(
                  "entryrank_time.php",
                  {{"diu", uid}, {"score_time", std::to_string(RaceTimeMillis(race.time) - 300)}})),
              0);
    EXPECT_EQ(Marks(Top())[std::stoi(uid)], 0);
    // The wins list is untouched by any of it.
    EXPECT_FALSE(
        h_.Call("getranklist_win.php", {{"diu", "0"}, {"limit", "100"}}).contains("list_verified"));
}

TEST_F(ReplayCheckTest, AForgedReplayStaysUnverifiedAndOutOfTheTopList) {
    const RaceReplay race = RecordedRace(11);
    const std::string cheat = h_.NewUser();
    const std::string honest = h_.NewUser();
    // The cheat claims a second less than the race gave, and says so in the file too.
    const int claimed = RaceTimeMillis(race.time) - 1000;
    ASSERT_EQ(Err(h_.Call("entryrank_time.php",
                          {{"diu", cheat}, {"score_time", std::to_string(claimed)}})),
              0);
    ASSERT_EQ(Err(h_.Call("entryrank_time.php", {{"diu", honest}, {"score_time", "18000"}})), 0);
    RaceReplay forged = race;
    forged.time = static_cast<float>(claimed) / 1000.0f;
    EXPECT_EQ(Err(Upload(cheat, EncodeReplay(forged))), kImplausible);
    // The true file does not help either: its race is not the time held.
    EXPECT_EQ(Err(Upload(cheat, EncodeReplay(race))), kImplausible);
    // Taps added to make the race faster change the race, not the claim.
    RaceReplay moreTaps = RecordedRace(11, 3);
    moreTaps.time = forged.time;
    EXPECT_EQ(Err(Upload(cheat, EncodeReplay(moreTaps))), kImplausible);

    const json top = Top();
    EXPECT_EQ(Marks(top), (std::map<int, int>{{std::stoi(honest), 0}}));
    // The player still sees the own entry around the own rank, unmarked.
    const json around = h_.Call("getranklist_time.php", {{"diu", cheat}, {"limit", "10"}});
    EXPECT_EQ(Marks(around)[std::stoi(cheat)], 0);
}

TEST_F(ReplayCheckTest, TruncatedOversizedOrGarbledReplaysAreRefusedAndChangeNothing) {
    const RaceReplay race = RecordedRace(5);
    const std::string uid = h_.NewUser();
    const std::string bytes = EncodeReplay(race);
    EXPECT_EQ(Err(Upload(uid, bytes)), kNotFound) << "no time entered yet to verify";
    ASSERT_EQ(Err(h_.Call("entryrank_time.php", {{"diu", uid}, {"score_time", Ms(race.time)}})), 0);
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{3}, std::size_t{40}, bytes.size() / 2, bytes.size() - 1})
        EXPECT_EQ(Err(Upload(uid, bytes.substr(0, cut))), kBadReplay) << cut;
    EXPECT_EQ(Err(Upload(uid, bytes + std::string(kMaxReplayBytes, '\0'))), kBadReplay);
    EXPECT_EQ(
        Err(h_.Call("entryreplay_time.php", {{"diu", uid}, {"replay", "not base64 at all!"}})),
        kBadReplay);
    RaceReplay otherRules = race;
    otherRules.rulesVersion = kRaceRulesVersion + 1;
    EXPECT_EQ(Err(Upload(uid, EncodeReplay(otherRules))), kBadReplay);
    EXPECT_EQ(Err(Upload("99", bytes)), kUnknownUser);
    EXPECT_EQ(Marks(Top())[std::stoi(uid)], 0) << "refusals mark nothing";
    EXPECT_EQ(Err(Upload(uid, bytes)), 0);
    EXPECT_EQ(Marks(Top())[std::stoi(uid)], 1);
}

// The game's side: once the server has the new best time, the kept replay of that race goes up,
// and the ranking list the game reads marks the row verified.
TEST(ReplayUploadIntegration, TheGameUploadsItsBestTimesReplayAndTheListMarksIt) {
    ServerHarness server("replay-client");
    server.CaptureLog();
    server.Start();
    gameclient_testing::RigOptions o;
    o.realNetwork = true;
    gameclient_testing::ClientRig rig(gameclient_testing::SettingsFor(server.Port()), o);
    gameclient_testing::Outcome made;
    rig.web->GetNewUserID(made.Callback());
    ASSERT_TRUE(rig.PumpUntil([&] { return made.called; }));
    ASSERT_TRUE(made.record && made.record->errcd == 0);
    const std::string uid = made.record->userid;

    const RaceReplay race = RecordedRace(9);
    ASSERT_TRUE(replay_files::KeepRace(rig.app.world.files(), race, true));
    gameclient_testing::Outcome entered;
    rig.web->SendScoreTime(uid, race.time, entered.Callback());
    ASSERT_TRUE(rig.PumpUntil([&] { return entered.called; }));
    ASSERT_TRUE(entered.record && entered.record->errcd == 0);
    UploadBestTimeReplay(*rig.web, uid, race.time);

    std::optional<std::vector<RankingRowData>> rows;
    ASSERT_TRUE(rig.PumpUntil([&] {
        gameclient_testing::Outcome list;
        rig.web->GetRankListTime(uid, 100, true, list.Callback());
        if (!rig.PumpUntil([&] { return list.called; })) return false;
        rows = RankRows(list.record ? &*list.record : nullptr, uid);
        return rows && rows->size() == 1 && (*rows)[0].verified;
    }));
    EXPECT_EQ(server.LogLinesContaining("POST entryreplay_time.php status=200 errcd=0"), 1);
    // A kept replay of another time is not sent for this one.
    UploadBestTimeReplay(*rig.web, uid, race.time - 1.0f);
    rig.app.RunFrames(30);
    EXPECT_EQ(server.LogLinesContaining("entryreplay"), 1);
}

}  // namespace
}  // namespace gameserver
