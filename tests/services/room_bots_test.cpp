// The room server's computer runners and its removal of silent room members, with clients in the
// same process and a clock the test steps: a player alone in a room for the wait gets a bot in
// every free place, the bots answer as owners do and run from the master's start, and a member
// whose stream stops is removed long before the transport's time-out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "game/race/EnemyRules.h"
#include "services/roomserver/LoopbackRoomServer.h"
#include "services/roomserver/RoomBots.h"
#include "support/RoomPlayer.h"

using namespace engine;
using roomserver::RoomBots;
using testing_support::RoomPlayer;

namespace {

class RoomBotsTest : public ::testing::Test {
  protected:
    double now = 100;
    roomserver::RoomServerSettings settings = [] {
        roomserver::RoomServerSettings s;
        s.botWaitSec = 5;
        s.roomSilenceSec = 1.5;
        return s;
    }();
    roomserver::LoopbackRoomServer server{settings, [this] { return now; }};
    std::vector<std::unique_ptr<RoomPlayer>> players;

    RoomPlayer& Add() {
        players.push_back(std::make_unique<RoomPlayer>(server.NewClient(),
                                                       "P" + std::to_string(players.size() + 1)));
        RoomPlayer& p = *players.back();
        p.client->SetSceneLoader([](const std::string&) {});
        p.client->Connect({}, "1.1");
        Advance(0.2);
        return p;
    }
    // Steps the clock, the server's timers and every client's frame loop (except `frozen`).
    void Advance(double seconds, const RoomPlayer* frozen = nullptr) {
        for (double t = 0; t < seconds; t += 0.01) {
            now += 0.01;
            server.Tick();
            for (auto& p : players)
                if (p.get() != frozen) p->client->Poll(now);
        }
    }
    // The lobby's matching; the room's first player loads the race scene and creates its runner.
    void Match(RoomPlayer& p) {
        bool failed = false;
        const int id =
            p.client->events.joinRandomFailed.Add([&](int, const std::string&) { failed = true; });
        ASSERT_TRUE(p.client->JoinRandomRoom());
        Advance(0.1);
        p.client->events.joinRandomFailed.Remove(id);
        if (failed) {
            ASSERT_TRUE(p.client->CreateRoom({4, true, true}));
            Advance(0.1);
            ASSERT_TRUE(p.client->LoadScene("RoomScene"));
        }
        ASSERT_EQ(p.client->state(), NetState::Joined);
        ASSERT_TRUE(p.client->CreateObject("NetCharacter/Character0", {}, {}));
        Advance(0.1);
    }
    static int Count(const RoomPlayer& p, const std::string& prefix) {
        int n = 0;
        for (const auto& s : p.seen) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(RoomBotsTest, APlayerAloneForTheWaitGetsABotInEveryFreePlace) {
    RoomPlayer& a = Add();
    Match(a);
    Advance(settings.botWaitSec - 1);
    EXPECT_EQ(Count(a, "entered"), 0);
    Advance(1.5);
    ASSERT_EQ(Count(a, "entered CPU"), 3);
    const NetRoomInfo* room = a.client->room();
    ASSERT_EQ(room->players.size(), 4u);
    EXPECT_FALSE(room->players[0].isBot);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(room->players[i].isBot);
        const NetObject* runner = a.client->FindObject(room->players[i].actorNumber * 1000 + 1);
        ASSERT_NE(runner, nullptr);
        EXPECT_EQ(runner->templateName.rfind("NetCharacter/Character", 0), 0u);
    }
    // The room is full: matchmaking finds no place in it.
    RoomPlayer& b = Add();
    ASSERT_TRUE(b.client->JoinRandomRoom());
    Advance(0.1);
    EXPECT_TRUE(b.Saw("randomFailed"));

    // Every copy of a runner asks its owner for its looks, wins and info; the bots answer.
    a.client->Call(2001, "SetPlayerColor", CallTarget::All);
    a.client->Call(3001, "SyncPlayerWinCountTrigger", CallTarget::All);
    Advance(0.1);
    EXPECT_NE(std::find(a.calls.begin(), a.calls.end(), "2001 SetNormalTextureMessage from 2"),
              a.calls.end());
    EXPECT_NE(std::find(a.calls.begin(), a.calls.end(), "3001 SyncPlayerWinCount from 3 0"),
              a.calls.end());
}

TEST_F(RoomBotsTest, BotsRunAtThePlayersLevelFromTheMastersStart) {
    RoomPlayer& a = Add();
    Match(a);
    Advance(settings.botWaitSec + 0.5);
    // The bots ask the player's runner for its statistics.
    ASSERT_NE(std::find(a.calls.begin(), a.calls.end(), "1001 SyncPlayerParameterTrigger from 2"),
              a.calls.end());
    a.client->Call(1001, "SyncPlayerParameter", CallTarget::All,
                   {std::int32_t{70}, std::int32_t{70}, std::int32_t{70}, std::int32_t{70}});
    std::map<int, NetFrameTable> tables;
    for (int v : {2001, 3001, 4001})
        a.client->SetStreamHandler(v, [&tables, v](NetStream& s) {
            if (auto value = s.Read()) tables[v] = std::get<NetFrameTable>(*value);
        });
    a.client->Call(1, "SerRandomStartWaitTime", CallTarget::All, {2.0f});
    a.client->Call(1, "GameStart", CallTarget::All);
    Advance(1.9);
    EXPECT_TRUE(tables.empty()) << "a bot ran before its start signal";
    Advance(1.1);  // one second of running

    const auto bots = server.server().bots().Inspect(a.client->room()->id);
    ASSERT_EQ(bots.size(), 3u);
    const EnemyParameterBand band = EnemyParameterBand::ForLevel(4);
    for (const auto& bot : bots) {
        EXPECT_EQ(bot.level, 4);
        EXPECT_TRUE(bot.running);
        EXPECT_NEAR(bot.frames, 50, 3);  // one frame per fixed step
        EXPECT_GE(bot.model->maxSpeed, band.offsetMin + band.speedShareMin);
        EXPECT_LE(bot.model->maxSpeed, band.offsetMax + band.speedShareMax);
        const NetFrameTable& t = tables[bot.view];
        ASSERT_GE(t.size(), 40u);
        EXPECT_EQ(t.begin()->first, 0);
        for (auto& [frame, distance] : t) {
            EXPECT_GT(distance, 0.0f);
            EXPECT_LT(distance, 12.0f * 0.02f);  // never above a runner's speed cap
        }
    }

    // Past the line a bot runs on for as long as the slowest runner needs, until the result.
    a.client->Call(2001, "SyncGoalflag", CallTarget::All);  // the master saw it finish
    Advance(7);
    auto running = server.server().bots().Inspect(a.client->room()->id);
    EXPECT_TRUE(running[0].model->isGoal);
    EXPECT_NEAR(running[0].frames, 400, 5);
    EXPECT_GT(tables[2001].rbegin()->first, 390);
    a.client->Call(1, "SyncGameResult", CallTarget::All);
    Advance(0.1);
    const int last = server.server().bots().Inspect(a.client->room()->id)[0].frames;
    Advance(1);
    EXPECT_EQ(server.server().bots().Inspect(a.client->room()->id)[0].frames, last);

    // The player leaves: the room and its bots are gone.
    const auto id = a.client->room()->id;
    ASSERT_TRUE(a.client->LeaveRoom());
    Advance(0.1);
    EXPECT_TRUE(server.server().bots().Inspect(id).empty());
    EXPECT_EQ(server.server().roomCount(), 0);
}

TEST_F(RoomBotsTest, NoBotsWhileTwoPlayersWaitOrOnceTheRoomIsClosed) {
    RoomPlayer& a = Add();
    Match(a);
    RoomPlayer& b = Add();
    Match(b);
    Advance(settings.botWaitSec + 1);
    EXPECT_EQ(Count(a, "entered CPU"), 0);
    // The countdown closed the room in its last second; one player is left alone in it.
    ASSERT_TRUE(a.client->SetRoomFlags(false, false));
    ASSERT_TRUE(b.client->LeaveRoom());
    Advance(settings.botWaitSec + 1);
    EXPECT_EQ(Count(a, "entered CPU"), 0);
}

TEST_F(RoomBotsTest, ARoomMemberWhoseStreamStopsIsRemovedSoon) {
    RoomPlayer& a = Add();
    Match(a);
    RoomPlayer& b = Add();
    Match(b);
    RoomPlayer& c = Add();
    Match(c);  // never streams
    for (RoomPlayer* p : {&a, &b}) {
        const int view = p->client->localActor() * 1000 + 1;
        p->client->SetStreamHandler(view, [](NetStream& s) { s.Write(NetFrameTable{}); });
    }
    Advance(1);
    EXPECT_FALSE(a.Saw("left P2"));
    Advance(settings.roomSilenceSec + 0.5, &b);  // b's game stops dead
    EXPECT_TRUE(a.Saw("left P2"));
    EXPECT_TRUE(a.Saw("destroyed 2001"));
    EXPECT_FALSE(a.Saw("left P3"));
    EXPECT_FALSE(c.Saw("left P1"));
}

TEST(RoomBotsLevel, BotsRunAtTheLevelWhoseOpponentsAreNearestThePlayersStatistics) {
    struct Case {
        int stats[4];
        int level;
    };
    const Case cases[] = {
        {{20, 20, 20, 20}, 1},     {{30, 30, 30, 30}, 1},  {{40, 40, 40, 40}, 2},
        {{50, 50, 50, 50}, 3},     {{70, 70, 70, 70}, 4},  {{85, 85, 85, 85}, 5},
        {{100, 100, 100, 100}, 6}, {{100, 20, 20, 20}, 2}, {{0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RoomBots::LevelNear(c.stats), c.level) << c.stats[0];
}

}  // namespace
