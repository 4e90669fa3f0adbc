// The room server's rules with clients in the same process (no sockets): matchmaking, the master,
// objects, calls and streams, and the checks on what a client may say.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Network.h"
#include "engine/net/RoomProtocol.h"
#include "services/roomserver/LoopbackRoomServer.h"
#include "support/RoomPlayer.h"

using namespace engine;
using roomserver::LoopbackRoomServer;

namespace {

using Player = testing_support::RoomPlayer;

class RoomLoopback : public ::testing::Test {
  protected:
    // The tests' own clock, in seconds. It moves only when a test or Pump adds to it, so time-outs
    // are reached without waiting. It stands before the server because the server's clock function
    // reads it.
    double now = 100;
    LoopbackRoomServer server{Settings(), [this] { return now; }};

    static roomserver::RoomServerSettings Settings() {
        roomserver::RoomServerSettings s;
        // The user limit test adds exactly this many players and then one more.
        s.maxUsers = 6;
        return s;
    }

    // Unlike a socket client, a loopback client has finished connecting or been refused by the
    // time this returns, as Pump runs its rounds here.
    Player& Add(const std::string& version = "1.1") {
        players.push_back(
            std::make_unique<Player>(server.NewClient(), "P" + std::to_string(players.size() + 1)));
        Player& p = *players.back();
        p.client->Connect({}, version);
        Pump();
        return p;
    }
    // One round moves the clock by 0.05 s and polls each client once, in the order of joining.
    // What a later client sends can reach an earlier one only in the next round, so one round is
    // often not enough. Tests that depend on the server's timed work also call Tick.
    void Pump(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) {
            now += 0.05;
            for (auto& p : players) p->client->Poll(now);
        }
    }
    // What the lobby does: a random room, else a new one.
    void Match(Player& p) {
        bool failed = false;
        int id =
            p.client->events.joinRandomFailed.Add([&](int, const std::string&) { failed = true; });
        ASSERT_TRUE(p.client->JoinRandomRoom());
        Pump();
        // The handler writes to a local variable of this function, so it must be gone before the
        // function returns.
        p.client->events.joinRandomFailed.Remove(id);
        if (failed) {
            ASSERT_TRUE(p.client->CreateRoom({4, true, true}));
            Pump();
        }
        // A failed ASSERT here leaves only Match, not the test that called it.
        ASSERT_EQ(p.client->state(), NetState::Joined);
    }
    // Joins one after another, so a, b and c have the actor numbers 1, 2 and 3 and a is the
    // master. The tests rely on this for view ids such as 2001 and for the sender numbers in the
    // recorded calls.
    std::tuple<Player&, Player&, Player&> ThreeInARoom() {
        Player& a = Add();
        Match(a);
        Player& b = Add();
        Match(b);
        Player& c = Add();
        Match(c);
        return {a, b, c};
    }
    static bool Saw(const Player& p, const std::string& what) { return p.Saw(what); }
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(RoomLoopback, FourMeetInOneRoomAndTheFifthGetsANewOne) {
    std::vector<Player*> ps;
    for (int i = 0; i < 5; ++i) {
        ps.push_back(&Add());
        EXPECT_EQ(ps.back()->client->state(), NetState::ConnectedToMaster);
        // The room takes four players, so the fifth player's random join fails and Match makes a
        // second room.
        Match(*ps.back());
    }
    const auto room = ps[0]->client->room()->id;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(ps[i]->client->room()->id, room);
    EXPECT_NE(ps[4]->client->room()->id, room);
    EXPECT_TRUE(Saw(*ps[0], "created"));
    EXPECT_TRUE(Saw(*ps[4], "created"));
    EXPECT_EQ(ps[0]->client->room()->players.size(), 4u);
    EXPECT_TRUE(ps[0]->client->isMasterClient());
    EXPECT_FALSE(ps[1]->client->isMasterClient());
    EXPECT_TRUE(Saw(*ps[0], "entered P4"));
    // Actor numbers follow the join order.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ps[i]->client->localActor(), i + 1);
}

TEST_F(RoomLoopback, MismatchedGameVersionsNeverMeet) {
    Player& a = Add("1.1");
    Match(a);
    Player& b = Add("1.0");
    Match(b);
    EXPECT_NE(a.client->room()->id, b.client->room()->id);
    // The random join failed although a's room had three free places.
    EXPECT_TRUE(Saw(b, "created"));
}

TEST_F(RoomLoopback, LateJoinerGetsSceneAndEveryObject) {
    Player& a = Add();
    std::string loadedA, loadedB;
    a.client->SetAutomaticallySyncScene(true);
    a.client->SetSceneLoader([&](const std::string& s) { loadedA = s; });
    Match(a);
    ASSERT_TRUE(a.client->LoadScene("RoomScene"));
    // There is no Pump in between: the master's own loader runs inside LoadScene, before the
    // server has passed the scene to anyone.
    EXPECT_EQ(loadedA, "RoomScene");
    // The last argument lists the calls that any player may make on this object, besides its owner
    // and the master.
    auto obj = a.client->CreateObject("NetCharacter/Character3", {1, 2, 3}, {}, {"SetPlayerColor"});
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->viewId, 1001);
    EXPECT_TRUE(Saw(a, "object 1001"));  // the creator's own, at once

    Player& b = Add();
    // Set before Match, because the scene arrives with the entry into the room.
    b.client->SetAutomaticallySyncScene(true);
    b.client->SetSceneLoader([&](const std::string& s) { loadedB = s; });
    Match(b);
    EXPECT_EQ(loadedB, "RoomScene");
    Pump();
    const NetObject* seen = b.client->FindObject(1001);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->templateName, "NetCharacter/Character3");
    EXPECT_EQ(seen->position.y, 2);
    EXPECT_FALSE(seen->isMine);
    EXPECT_EQ(seen->ownerActor, 1);
}

TEST_F(RoomLoopback, MasterLeavesAndTheNextJoinerTakesOver) {
    auto [a, b, c] = ThreeInARoom();
    a.client->CreateObject("T", {}, {});
    Pump();
    ASSERT_TRUE(a.client->LeaveRoom());
    Pump();
    // Leaving a room keeps the connection: the player is back where rooms can be joined or
    // created.
    EXPECT_EQ(a.client->state(), NetState::ConnectedToMaster);
    for (Player* p : {&b, &c}) {
        EXPECT_TRUE(Saw(*p, "left P1"));
        EXPECT_TRUE(Saw(*p, "master 2"));
        // The objects of a player who leaves go with it, so none is left without an owner.
        EXPECT_TRUE(Saw(*p, "destroyed 1001"));
        EXPECT_EQ(p->client->room()->masterActor, 2);
        EXPECT_EQ(p->client->FindObject(1001), nullptr);
    }
    EXPECT_TRUE(b.client->isMasterClient());
}

TEST_F(RoomLoopback, CallsReachAllOrTheMasterAndTheSenderRunsItsOwnAtOnce) {
    auto [a, b, c] = ThreeInARoom();
    auto view = b.client->CreateObject("T", {}, {}, {"Ask"});
    Pump();
    b.client->Call(view->viewId, "Hi", CallTarget::All, {std::int32_t{7}});
    ASSERT_EQ(b.calls.size(), 1u);  // before any Poll
    Pump();
    for (Player* p : {&a, &b, &c}) {
        // Exactly one call each, the sender included. b ran its own at once, so the server must
        // not send it back to b.
        ASSERT_EQ(p->calls.size(), 1u);
        EXPECT_EQ(p->calls[0], "2001 Hi from 2 7");
    }
    // View 1 belongs to the room rather than to a player's object.
    c.client->Call(1, "ToMaster", CallTarget::Master, {});
    Pump();
    EXPECT_EQ(a.calls.back(), "1 ToMaster from 3");
    // Still the one call from before: "ToMaster" ran neither at the other player nor at c, who
    // sent it.
    EXPECT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(c.calls.size(), 1u);
}

TEST_F(RoomLoopback, ForgedCallsAndStreamsAreDroppedAndCounted) {
    auto [a, b, c] = ThreeInARoom();
    auto view = b.client->CreateObject("T", {}, {}, {"Ask"});
    b.client->SetStreamHandler(view->viewId, [](NetStream& s) { s.Write(std::int32_t{5}); });
    std::vector<int> got;
    a.client->SetStreamHandler(view->viewId, [&](NetStream& s) {
        if (auto v = s.Read()) got.push_back(std::get<std::int32_t>(*v));
    });
    // Ten rounds are half a second on the test clock, enough for the stream to be written and
    // delivered.
    Pump(10);
    ASSERT_FALSE(got.empty());  // the owner's stream arrives
    EXPECT_EQ(got.back(), 5);

    const auto before = server.server().stats().refusedNotOwner;
    const auto callsBefore = a.calls.size();
    c.client->Call(view->viewId, "SyncResult", CallTarget::All,
                   {std::int32_t{1}});                         // not c's, not open
    c.client->Call(view->viewId, "Ask", CallTarget::All, {});  // open to all
    c.client->Call(1, "GameStart", CallTarget::All, {});       // the room's view: master only
    Pump();
    // "SyncResult" and "GameStart" are refused, "Ask" is let through because b listed it when
    // creating the object. That makes two refusals and one new call at a.
    EXPECT_EQ(server.server().stats().refusedNotOwner, before + 2);
    ASSERT_EQ(a.calls.size(), callsBefore + 1);
    EXPECT_EQ(a.calls.back(), "2001 Ask from 3");
    // The master may speak on any view (place corrections, kicks).
    a.client->Call(view->viewId, "SyncResult", CallTarget::All, {std::int32_t{2}});
    Pump();
    EXPECT_EQ(b.calls.back(), "2001 SyncResult from 1 2");

    // A stream written by someone who does not own the view never reaches anyone.
    b.client->SetStreamHandler(view->viewId, nullptr);
    Pump();  // what b wrote before is delivered
    got.clear();
    c.client->SetStreamHandler(view->viewId, [](NetStream& s) { s.Write(std::int32_t{666}); });
    // c does not speak for 2001, so its client writes nothing; forge the packet itself.
    auto forged = engine::roomproto::Encode(
        engine::roomproto::MsgType::Stream,
        engine::roomproto::StreamMsg{view->viewId, 2,
                                     engine::roomproto::EncodeValues({std::int32_t{666}})});
    const auto streamsBefore = server.server().stats().refusedNotOwner;
    // Handing the packet straight to the server goes round the client's own check, so it is the
    // server's check that is tested. Peer ids follow the order of connecting.
    server.server().OnReceive(3, roomserver::Channel::Stream, forged, now);  // peer 3 is c
    Pump();
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(server.server().stats().refusedNotOwner, streamsBefore + 1);
}

TEST_F(RoomLoopback, MasterOnlyRequestsFromOthersAreRefused) {
    Player& a = Add();
    Match(a);
    Player& b = Add();
    Match(b);
    EXPECT_FALSE(b.client->SetRoomFlags(false, false));  // refused locally already
    auto forged = engine::roomproto::Encode(engine::roomproto::MsgType::SetRoomFlags,
                                            engine::roomproto::SetRoomFlags{0});
    // Flags 0 would close the room. Peer 2 is b, who is not the master, so the request is counted
    // and has no effect.
    server.server().OnReceive(2, roomserver::Channel::Reliable, forged, now);
    EXPECT_EQ(server.server().stats().refusedNotMaster, 1u);
    EXPECT_TRUE(a.client->room()->isOpen);
    // The same change, now asked for by the master, is accepted and reaches b.
    ASSERT_TRUE(a.client->SetRoomFlags(false, false));
    Pump();
    EXPECT_FALSE(b.client->room()->isOpen);
    Player& c = Add();
    ASSERT_TRUE(c.client->JoinRandomRoom());
    Pump();
    EXPECT_TRUE(Saw(c, "randomFailed"));  // a closed room takes nobody
}

TEST_F(RoomLoopback, ConcurrentUserLimitAnswers32757) {
    for (int i = 0; i < 6; ++i) Add();
    // The seventh player meets a limit of six. Its connection is refused with a cause of its own,
    // so it can be told apart from an unreachable server.
    Player& over = Add();
    EXPECT_EQ(over.failCause, NetCause::MaxConcurrentUsers);
    EXPECT_TRUE(Saw(over, "maxUsers"));
    EXPECT_EQ(over.client->state(), NetState::Disconnected);
    EXPECT_FALSE(over.client->connected());
}

TEST_F(RoomLoopback, MalformedPacketsAreCountedAndRepeatOffendersRemoved) {
    Player& a = Add();
    Match(a);
    const std::vector<std::uint8_t> junk{1, 18, 0, 9, 0, 0};
    // Peer 1 is a. The loop sends just as many bad packets as the limit allows, so the last one
    // brings about the removal, and the room goes with its only player.
    for (int i = 0; i < server.server().settings().strikeLimit; ++i)
        server.server().OnReceive(1, roomserver::Channel::Reliable, junk, now);
    Pump();
    EXPECT_EQ(server.server().stats().malformed,
              static_cast<std::uint64_t>(server.server().settings().strikeLimit));
    EXPECT_EQ(a.client->state(), NetState::Disconnected);
    EXPECT_EQ(server.server().roomCount(), 0);
}

TEST_F(RoomLoopback, PlayersOnlineCountsEveryConnectedPlayerAndIsReportedToTheLobby) {
    Player& a = Add();
    EXPECT_EQ(a.client->playersOnline(), 1);
    Player& b = Add();
    Match(b);
    Add();
    EXPECT_EQ(a.client->playersOnline(), 1);  // until the next report
    // Moves the clock on by one full report interval. Tick then lets the server send its report
    // and Pump delivers it to the clients.
    now += server.server().settings().onlineReportSec;
    server.Tick();
    Pump();
    EXPECT_EQ(a.client->playersOnline(), 3);  // those in rooms count too
}

TEST_F(RoomLoopback, DisconnectEndsAtOnceAndTheNextConnectWorks) {
    Player& a = Add();
    Match(a);
    a.client->Disconnect();
    EXPECT_FALSE(a.client->connected());
    // Checked without a Pump: the goodbye reaches the server inside Disconnect, not at the next
    // poll.
    EXPECT_EQ(server.server().sessionCount(), 0);  // the goodbye arrived
    // The event that tells the player about the lost connection is delivered by the next Poll, so
    // one round is needed before lostCause is set.
    Pump(1);
    EXPECT_EQ(a.lostCause, NetCause::ClientDisconnect);
    EXPECT_EQ(a.client->state(), NetState::Disconnected);
    ASSERT_TRUE(a.client->Connect({}, "1.1"));
    Pump();
    EXPECT_EQ(a.client->state(), NetState::ConnectedToMaster);
}

TEST_F(RoomLoopback, AnotherProtocolVersionIsRefusedWithItsCause) {
    // A bare transport in place of a client, since a client would always send its own protocol
    // version.
    auto t = server.hub().NewTransport();
    ASSERT_TRUE(t->Connect("loop", 1));
    auto hello = engine::roomproto::Encode(engine::roomproto::MsgType::Hello,
                                           engine::roomproto::Hello{"1.1", "Old"});
    // The first byte of a message is the protocol version. It is changed after encoding, which
    // leaves the rest a valid Hello.
    hello[0] = engine::roomproto::kProtocolVersion + 1;
    t->Send(engine::roomproto::Channel::Reliable, hello);
    std::vector<TransportEvent> got;
    t->Service(got);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, TransportEvent::Kind::Disconnected);
    // The cause travels with the disconnect itself, so even a client that cannot read the server's
    // messages learns why it was turned away.
    EXPECT_EQ(got.back().cause, static_cast<std::uint32_t>(NetCause::ProtocolMismatch));
    EXPECT_EQ(server.server().sessionCount(), 0);
}

TEST_F(RoomLoopback, SilentPeersAreRemovedAfterTheHelloTimeout) {
    auto t = server.hub().NewTransport();
    ASSERT_TRUE(t->Connect("loop", 1));
    // The session exists from the moment of connecting, before any Hello, and so it takes up a
    // place until the time-out clears it.
    EXPECT_EQ(server.server().sessionCount(), 1);
    // One second past the limit, so the result does not depend on how the exact boundary is
    // treated.
    now += server.server().settings().helloTimeoutSec + 1;
    server.Tick();
    EXPECT_EQ(server.server().sessionCount(), 0);
}

}  // namespace
