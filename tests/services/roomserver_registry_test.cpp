// Room servers sharing matchmaking through Redis: four players who reach two different servers
// meet in one room, the ones on the server without an open room sent on to the one with it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/Network.h"
#include "services/roomserver/EnetRoomHost.h"
#include "services/roomserver/RoomRegistry.h"
#include "support/RoomPlayer.h"
#include "support/SharedStores.h"

using namespace engine;
using testing_support::RoomPlayer;

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A room server on 127.0.0.1 registered in Redis, on its own thread.
class RegisteredServer {
  public:
    explicit RegisteredServer(int redisPort) : host_(Settings()) {
        std::string error;
        if (!host_.Open(&error)) return;
        roomserver::RegistryOptions o;
        o.redis.port = redisPort;
        o.self = "127.0.0.1:" + std::to_string(host_.port());
        o.every = std::chrono::milliseconds(50);
        registry_ = std::make_unique<roomserver::RoomRegistry>(o);
        host_.server().SetDirectory(registry_.get());
        thread_ = std::thread([this] { host_.Run(); });
    }
    ~RegisteredServer() {
        host_.Stop();
        if (thread_.joinable()) thread_.join();
        host_.server().SetDirectory(nullptr);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(host_.port()); }
    roomserver::RoomRegistry& registry() { return *registry_; }

  private:
    static roomserver::RoomServerSettings Settings() {
        roomserver::RoomServerSettings s;
        s.listenHost = "127.0.0.1";
        s.listenPort = 0;
        s.botWaitSec = 0;  // only people in these rooms
        return s;
    }
    roomserver::EnetRoomHost host_;
    std::unique_ptr<roomserver::RoomRegistry> registry_;
    std::thread thread_;
};

class RoomRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!redis_.ok()) GTEST_SKIP() << redis_.why();
    }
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
        if (!PumpUntil(
                [&] { return p.client->state() == NetState::Joined || p.Saw("randomFailed"); }))
            return false;
        if (p.client->state() == NetState::Joined) return true;
        p.client->CreateRoom({4, true, true});
        return PumpUntil([&] { return p.client->state() == NetState::Joined; });
    }

    testing_support::RedisServer redis_;
    std::vector<std::unique_ptr<RoomPlayer>> players_;
};

TEST_F(RoomRegistryTest, FourPlayersOnTwoServersMeetInOneRoom) {
    RegisteredServer a(redis_.port());
    RegisteredServer b(redis_.port());
    RoomPlayer& first = Add(a.address());
    ASSERT_TRUE(Match(first));
    EXPECT_TRUE(first.Saw("created"));
    // b learns of a's open room within a few of its passes.
    ASSERT_TRUE(PumpUntil([&] { return b.registry().OpenRoomElsewhere("1.1").has_value(); }));
    EXPECT_EQ(b.registry().OpenRoomElsewhere("1.1"), a.address());
    EXPECT_FALSE(b.registry().OpenRoomElsewhere("9.9").has_value()) << "versions never meet";

    RoomPlayer& second = Add(b.address());
    ASSERT_TRUE(Match(second));
    RoomPlayer& third = Add(a.address());
    ASSERT_TRUE(Match(third));
    RoomPlayer& fourth = Add(b.address());
    ASSERT_TRUE(Match(fourth));
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& p : players_) {
            if (!p->client->room() || p->client->room()->players.size() != 4) return false;
        }
        return true;
    }));
    for (auto& p : players_) {
        EXPECT_EQ(p->client->room()->id, first.client->room()->id);
        EXPECT_FALSE(p->Saw("created") && p.get() != &first) << "only the first made a room";
        EXPECT_FALSE(p->Saw("disconnected") || p->Saw("connectFailed"))
            << "the hop to the other server is not a lost connection";
    }
    EXPECT_TRUE(first.Saw("entered P2"));
    EXPECT_TRUE(first.Saw("entered P4"));
}

}  // namespace
