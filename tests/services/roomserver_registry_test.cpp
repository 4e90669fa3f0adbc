// Room servers sharing matchmaking through Redis: four players who reach two different servers
// meet in one room, the ones on the server without an open room sent on to the one with it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/Network.h"
#include "support/RegisteredRoomServer.h"
#include "support/RoomPlayer.h"
#include "support/SharedStores.h"

using namespace engine;
using testing_support::RegisteredRoomServer;
using testing_support::RoomPlayer;

namespace {

// Steady clock in seconds, used for the clients' polls and the waiting limits. Only differences
// have a meaning.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class RoomRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a usable Redis server the tests are skipped with the reason, not failed. A skip
        // in SetUp also keeps the test body from running.
        if (!redis_.ok()) GTEST_SKIP() << redis_.why();
    }
    // The address decides which of the servers the player reaches first. The call only starts the
    // connection; Match waits for it.
    RoomPlayer& Add(const std::string& address) {
        players_.push_back(std::make_unique<RoomPlayer>(MakeEnetRoomClient(),
                                                        "P" + std::to_string(players_.size() + 1)));
        RoomSettings rs;
        rs.serverAddress = address;
        rs.connectTimeoutSec = 5;
        players_.back()->client->Connect(rs, "1.1");
        return *players_.back();
    }
    bool PumpUntil(const std::function<bool()>& done, double seconds = 8) {
        const double until = Now() + seconds;
        while (Now() < until) {
            // Only the clients are driven here. The room servers and their passes through the
            // registry go on by themselves in the meantime.
            for (auto& p : players_) p->client->Poll(Now());
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The lobby's matching: a random room, else a new one.
    bool Match(RoomPlayer& p) {
        if (!PumpUntil([&] { return p.client->state() == NetState::ConnectedToMaster; })) {
            return false;
        }
        p.client->JoinRandomRoom();
        // Waits for one of the two final answers and not merely for the end of Joining, because a
        // player sent on to another server passes through other states on the way. Saw searches
        // all events so far, which is enough since each player is matched once.
        if (!PumpUntil(
                [&] { return p.client->state() == NetState::Joined || p.Saw("randomFailed"); }))
            return false;
        if (p.client->state() == NetState::Joined) return true;
        p.client->CreateRoom({4, true, true});
        return PumpUntil([&] { return p.client->state() == NetState::Joined; });
    }

    // Declared before the players, so it is there first and goes last.
    testing_support::RedisServer redis_;
    std::vector<std::unique_ptr<RoomPlayer>> players_;
};

TEST_F(RoomRegistryTest, FourPlayersOnTwoServersMeetInOneRoom) {
    RegisteredRoomServer a(redis_.port());
    RegisteredRoomServer b(redis_.port());
    RoomPlayer& first = Add(a.address());
    ASSERT_TRUE(Match(first));
    EXPECT_TRUE(first.Saw("created"));
    // b learns of a's open room within a few of its passes.
    ASSERT_TRUE(PumpUntil([&] { return b.registry().OpenRoomElsewhere("1.1").has_value(); }));
    EXPECT_EQ(b.registry().OpenRoomElsewhere("1.1"), a.address());
    EXPECT_FALSE(b.registry().OpenRoomElsewhere("9.9").has_value()) << "versions never meet";

    RoomPlayer& second = Add(b.address());
    // This player connects to b but has to end up in the room on a. Match knows nothing of the
    // move; the client makes it while the join is pending.
    ASSERT_TRUE(Match(second));
    RoomPlayer& third = Add(a.address());
    ASSERT_TRUE(Match(third));
    RoomPlayer& fourth = Add(b.address());
    ASSERT_TRUE(Match(fourth));
    // Each player must see all four, not just the first one. room() can be null, so it is tested
    // before the count.
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& p : players_) {
            if (!p->client->room() || p->client->room()->players.size() != 4) return false;
        }
        return true;
    }));
    for (auto& p : players_) {
        EXPECT_EQ(p->client->room()->id, first.client->room()->id);
        // Fails if any player but the first reports "created", which would mean that matchmaking
        // had split the group.
        EXPECT_FALSE(p->Saw("created") && p.get() != &first) << "only the first made a room";
        EXPECT_FALSE(p->Saw("disconnected") || p->Saw("connectFailed"))
            << "the hop to the other server is not a lost connection";
    }
    EXPECT_TRUE(first.Saw("entered P2"));
    EXPECT_TRUE(first.Saw("entered P4"));
}

}  // namespace
