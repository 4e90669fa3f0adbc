// The room server and the ENet room client against each other for real on 127.0.0.1: matchmaking,
// late joiners, the master hand-over, owners and forgeries, time-outs, game versions, the user
// limit, and a four-player exchange through a relay that loses and delays datagrams.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Network.h"
#include "engine/net/RoomProtocol.h"
#include "support/LoopbackPort.h"
#include "support/LossyUdpRelay.h"
#include "support/RoomPlayer.h"
#include "support/RoomServerThread.h"

using namespace engine;
using testing_support::LossyUdpRelay;
using testing_support::RoomPlayer;
using testing_support::RoomServerThread;

namespace {

// Seconds on the steady clock, which never jumps when the system time is set. The starting point
// is arbitrary, so only differences and deadlines such as Now() + 8 mean anything.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

roomserver::RoomServerSettings QuickSettings() {
    roomserver::RoomServerSettings s;
    s.peerTimeoutSec = 1.5;  // a silent client goes quickly
    // The user limit test fills the server with exactly this many clients before it adds one more,
    // so the two numbers must change together.
    s.maxUsers = 12;
    return s;
}

// A peer that speaks the protocol by hand: it can say what no RoomClient would, and die silently.
class RawPeer {
  public:
    // Only starts the connection. enet_host_connect returns at once, and the handshake goes on
    // inside the later Service calls, so nothing should be sent before Service has returned true.
    explicit RawPeer(int port) {
        host_ = enet_host_create(nullptr, 1, roomproto::kChannelCount, 0, 0);
        ENetAddress addr{};
        enet_address_set_host_ip(&addr, "127.0.0.1");
        addr.port = static_cast<enet_uint16>(port);
        peer_ = enet_host_connect(host_, &addr, roomproto::kChannelCount, 0);
    }
    ~RawPeer() { Kill(); }
    // Services the socket; true once connected.
    bool Service() {
        ENetEvent ev;
        // A wait of 0 makes this a poll that empties the event queue and returns. The host_ test
        // comes first, so Service can still be called after Kill.
        while (host_ && enet_host_service(host_, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) up_ = true;
            // ENet hands a received packet over to the caller, who must free it. The content does
            // not matter here: these tests watch what the other players see.
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        return up_;
    }
    // Must not be called after Kill, because peer_ belongs to the host and goes with it. The
    // packet is sent reliably on whichever channel is named, the stream channel included, so that
    // a test can count on its arrival.
    void Send(const std::vector<std::uint8_t>& bytes, roomproto::Channel ch) {
        enet_peer_send(peer_, static_cast<enet_uint8>(ch),
                       enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        // Puts the datagram on the wire now. Without the flush it would wait for the next Service
        // call.
        enet_host_flush(host_);
    }
    // Gone without a word, as when the process is killed.
    void Kill() {
        // Destroying the host resets its peer without sending a disconnect, so the server hears
        // nothing more. Clearing the pointer lets the destructor call Kill a second time without
        // harm.
        if (host_) enet_host_destroy(host_);
        host_ = nullptr;
    }

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool up_ = false;
};

class RoomIntegration : public ::testing::Test {
  protected:
    explicit RoomIntegration(roomserver::RoomServerSettings s = QuickSettings()) : server(s) {}

    // Starts a connection and returns without waiting for it. Players are named by the order of
    // adding, P1, P2 and so on, and the tests look for those names in the events. Port 0 stands
    // for the server's own port; another one leads to the relay or to a port where nobody answers.
    RoomPlayer& Add(const std::string& version = "1.1", int port = 0) {
        players.push_back(std::make_unique<RoomPlayer>(MakeEnetRoomClient(),
                                                       "P" + std::to_string(players.size() + 1)));
        // The vector holds pointers, so this reference stays good when later players make it grow.
        RoomPlayer& p = *players.back();
        RoomSettings rs;
        rs.serverAddress = "127.0.0.1:" + std::to_string(port ? port : server.port());
        rs.connectTimeoutSec = 5;
        p.client->Connect(rs, version);
        return p;
    }
    // Polls every client (as the frame loop does) until done() holds; false after the time limit.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 8) {
        const double until = Now() + seconds;
        while (Now() < until) {
            // All clients are polled, not just the one being waited for. The others must keep
            // talking to the server, or they would fall silent and be timed out after 1.5 s.
            for (auto& p : players) p->client->Poll(Now());
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void PumpFor(double seconds) {
        // The condition never holds, so the clients are polled for the whole time.
        PumpUntil([] { return false; }, seconds);
    }
    bool Connected(RoomPlayer& p) {
        return PumpUntil([&] { return p.client->state() == NetState::ConnectedToMaster; });
    }
    // The lobby's matching: a random room, else a new one.
    bool Match(RoomPlayer& p) {
        if (!p.client->JoinRandomRoom()) return false;
        // Only events after this point belong to this attempt. A "randomFailed" left from an
        // earlier try must not count as the answer to this one.
        const std::size_t before = p.seen.size();
        if (!PumpUntil([&] { return p.client->state() != NetState::Joining; })) return false;
        if (p.client->state() == NetState::Joined) return true;
        // Leaving the Joining state without being Joined can also mean a lost connection. A new
        // room is asked for only when the server really answered that no room was found.
        if (std::find(p.seen.begin() + static_cast<std::ptrdiff_t>(before), p.seen.end(),
                      "randomFailed") == p.seen.end())
            return false;
        p.client->CreateRoom({4, true, true});
        return PumpUntil([&] { return p.client->state() == NetState::Joined; });
    }
    RoomPlayer& Joined(const std::string& version = "1.1") {
        RoomPlayer& p = Add(version);
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns
        // void. After a failure here the test carries on with a player who is not in a room.
        EXPECT_TRUE(Connected(p));
        EXPECT_TRUE(Match(p));
        return p;
    }

    // A raw peer in the room with the other players (random matchmaking).
    std::unique_ptr<RawPeer> RawInRoom(RoomPlayer& watcher, const std::string& name) {
        auto raw = std::make_unique<RawPeer>(server.port());
        // The raw peer is not in players, so PumpUntil does not service it. Each condition that
        // depends on it has to call Service itself.
        if (!PumpUntil([&] { return raw->Service(); })) return nullptr;
        // Hello and JoinRandom go out reliably on the same channel, so they arrive in this order
        // and the server knows the peer before it is asked for a room.
        raw->Send(roomproto::Encode(roomproto::MsgType::Hello, roomproto::Hello{"1.1", name}),
                  roomproto::Channel::Reliable);
        raw->Send(roomproto::Encode(roomproto::MsgType::JoinRandom, roomproto::JoinRandom{}),
                  roomproto::Channel::Reliable);
        // The watcher's event is the proof of entry, as the raw peer throws away its own answers.
        // It comes only if matchmaking picked the watcher's room, which therefore needs a free
        // place.
        if (!PumpUntil([&] {
                raw->Service();
                return watcher.Saw("entered " + name);
            }))
            return nullptr;
        return raw;
    }

    RoomServerThread server;
    // Declared after the server, so the clients are destroyed first, while the server still
    // exists.
    std::vector<std::unique_ptr<RoomPlayer>> players;
};

TEST_F(RoomIntegration, FourMeetByRandomMatchmakingAndTheFifthGetsANewRoom) {
    ASSERT_NE(server.port(), 0);
    std::vector<RoomPlayer*> ps;
    // Each Joined() waits until its player is in a room before the next one starts. The join order
    // is therefore fixed: four fill the first room and the fifth finds none open.
    for (int i = 0; i < 5; ++i) ps.push_back(&Joined());
    const auto room = ps[0]->client->room()->id;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(ps[i]->client->room()->id, room);
    EXPECT_NE(ps[4]->client->room()->id, room);
    EXPECT_TRUE(ps[4]->Saw("created"));
    // P4 is in the room by its own account, but the news may still be on its way to P1. The player
    // count is read only after it has arrived.
    ASSERT_TRUE(PumpUntil([&] { return ps[0]->Saw("entered P4"); }));
    EXPECT_EQ(ps[0]->client->room()->players.size(), 4u);
}

TEST_F(RoomIntegration, LateJoinerReceivesTheSceneAndEveryObject) {
    RoomPlayer& a = Joined();
    a.client->SetSceneLoader([](const std::string&) {});
    ASSERT_TRUE(a.client->LoadScene("RoomScene"));
    a.client->CreateObject("NetCharacter/Character0", {0, 0, 1}, {});
    a.client->CreateObject("Arrow", {0, 0, 2}, {});
    RoomPlayer& b = Joined();
    b.client->SetAutomaticallySyncScene(true);
    std::string loaded;
    b.client->SetSceneLoader([&](const std::string& s) { loaded = s; });
    b.client->CreateObject("NetCharacter/Character1", {}, {});
    // Not made with Joined(), because the scene setting and the loader must be in place before
    // this player enters the room and is told the scene.
    RoomPlayer& c = Add();
    c.client->SetAutomaticallySyncScene(true);
    std::string loadedC;
    c.client->SetSceneLoader([&](const std::string& s) { loadedC = s; });
    ASSERT_TRUE(Connected(c));
    ASSERT_TRUE(Match(c));
    // View ids are the owner's actor number times 1000 plus a running number: 1001 and 1002 for a,
    // 2001 for b. As 1001 was created before 1002, it is known once 1002 is, and the lookups below
    // need no null check.
    ASSERT_TRUE(
        PumpUntil([&] { return c.client->FindObject(2001) && c.client->FindObject(1002); }));
    EXPECT_EQ(loadedC, "RoomScene");
    EXPECT_EQ(c.client->FindObject(1001)->templateName, "NetCharacter/Character0");
    EXPECT_EQ(c.client->FindObject(1002)->position.z, 2);
    EXPECT_EQ(c.client->FindObject(2001)->ownerActor, 2);
}

TEST_F(RoomIntegration, MasterLeavesAndTheNewMasterIsAnnouncedToAll) {
    RoomPlayer& a = Joined();
    RoomPlayer& b = Joined();
    RoomPlayer& c = Joined();
    ASSERT_TRUE(PumpUntil([&] { return a.Saw("entered P3"); }));
    a.client->Disconnect();
    // The place passes to the lowest actor number left, here 2, which is b. Both remaining players
    // must hear of it, not only the new master.
    ASSERT_TRUE(PumpUntil([&] { return b.Saw("master 2") && c.Saw("master 2"); }));
    EXPECT_TRUE(b.client->isMasterClient());
    EXPECT_FALSE(c.client->isMasterClient());
    EXPECT_TRUE(c.Saw("left P1"));
}

TEST_F(RoomIntegration, OwnersStreamReachesOthersAndForgeriesAreDropped) {
    RoomPlayer& a = Joined();
    RoomPlayer& b = Joined();
    auto view = a.client->CreateObject("NetCharacter/Character0", {}, {});
    int frame = 0;
    a.client->SetStreamHandler(view->viewId, [&](NetStream& s) {
        // A table with one entry whose key is the frame counter, for example {3, 0.3}. The reader
        // can tell from the key how far the stream has come.
        s.Write(NetFrameTable{{frame, 0.1f * static_cast<float>(frame)}});
        ++frame;
    });
    NetFrameTable last;
    b.client->SetStreamHandler(view->viewId, [&](NetStream& s) {
        if (auto v = s.Read()) last = std::get<NetFrameTable>(*v);
    });
    ASSERT_TRUE(PumpUntil([&] { return !last.empty() && last.begin()->first > 3; }));

    // A call for a's view from b (not the owner, not the master, not an open call) goes nowhere.
    b.client->Call(view->viewId, "SyncResult", CallTarget::All, {std::int32_t{1}});
    b.client->Call(view->viewId, "SyncGoalflag", CallTarget::All, {});
    // A stream for a's view from a raw peer that speaks the protocol itself.
    auto raw = RawInRoom(a, "Forger");
    ASSERT_TRUE(raw);
    // Key 5000 marks the table as forged; the genuine ones carry the owner's small frame counter.
    const auto forged = roomproto::EncodeValues({NetFrameTable{{5000, 99.f}}});
    for (int i = 0; i < 5; ++i)
        raw->Send(roomproto::Encode(roomproto::MsgType::Stream,
                                    roomproto::StreamMsg{view->viewId, 1, forged}),
                  roomproto::Channel::Stream);
    PumpUntil(
        [&] {
            // The condition stays false on purpose: the raw peer is serviced for the full half
            // second, which gives the forged packets time to reach the server.
            raw->Service();
            return false;
        },
        0.5);

    EXPECT_EQ(last.count(5000), 0u);
    // b ran its own calls at once; the owner never heard them.
    for (auto& s : a.calls) {
        EXPECT_EQ(s.find("SyncResult"), std::string::npos) << s;
        EXPECT_EQ(s.find("SyncGoalflag"), std::string::npos) << s;
    }
    // Stopped before the counters are read, so that the server no longer changes them meanwhile.
    server.Stop();
    EXPECT_EQ(server.stats().refusedNotOwner, 7u);  // 2 calls and 5 streams
}

TEST_F(RoomIntegration, AClientKilledMidRoomIsTimedOutAndTheRoomGoesOn) {
    RoomPlayer& a = Joined();
    RoomPlayer& b = Joined();
    auto victim = RawInRoom(a, "Victim");
    ASSERT_TRUE(victim);
    victim->Kill();  // no goodbye: only the time-out can tell
    const double killed = Now();
    ASSERT_TRUE(PumpUntil([&] { return a.Saw("left Victim") && b.Saw("left Victim"); }, 10));
    // The bound lies below the 1.5 s of QuickSettings to leave a margin. A goodbye message would
    // have been noticed within milliseconds.
    EXPECT_GE(Now() - killed, 1.0);  // noticed by silence, not by a message
    EXPECT_EQ(a.client->room()->players.size(), 2u);
    auto view = b.client->CreateObject("T", {}, {});
    b.client->Call(view->viewId, "StillHere", CallTarget::All, {});
    ASSERT_TRUE(PumpUntil([&] { return !a.calls.empty(); }));
    // b is actor 2 and this is its first object, hence view 2001. The recorder writes the view,
    // the call's name, the sender and then any arguments.
    EXPECT_EQ(a.calls.back(), "2001 StillHere from 2");
}

TEST_F(RoomIntegration, MismatchedGameVersionsNeverMeet) {
    RoomPlayer& a = Joined("1.1");
    RoomPlayer& b = Joined("1.2");
    // c shows that a's room was still open when b looked for one. The version alone kept b out.
    RoomPlayer& c = Joined("1.1");
    EXPECT_NE(a.client->room()->id, b.client->room()->id);
    EXPECT_EQ(a.client->room()->id, c.client->room()->id);
    EXPECT_TRUE(b.Saw("created"));
}

TEST_F(RoomIntegration, TheConcurrentUserLimitAnswers32757) {
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(Connected(Add()));
    RoomPlayer& over = Add();
    // failCause is negative until a failure is reported, so this waits for any cause and the next
    // line checks which one it was.
    ASSERT_TRUE(PumpUntil([&] { return over.failCause >= 0; }));
    EXPECT_EQ(over.failCause, NetCause::MaxConcurrentUsers);
    EXPECT_TRUE(over.Saw("maxUsers"));
    EXPECT_FALSE(over.client->connected());
}

TEST_F(RoomIntegration, NoServerMeansAFailedConnectionAttempt) {
    RoomPlayer& p = Add("1.1", testing_support::UnusedLoopbackPort());  // nobody answers there
    // Longer than the 5 s connection time-out set in Add, so the client gives up by itself before
    // the test does.
    ASSERT_TRUE(PumpUntil([&] { return p.failCause >= 0; }, 12));
    EXPECT_EQ(p.failCause, NetCause::CannotReachServer);
}

// Four players through a relay that drops 5 % of the datagrams each way and delays the rest by
// 50 ms: every call arrives, once, in the order sent; streams never go backwards.
TEST_F(RoomIntegration, ScriptedExchangeSurvivesLossAndDelay) {
    LossyUdpRelay relay(server.port(), 0.05, 50, 7);
    ASSERT_NE(relay.port(), 0);
    std::vector<RoomPlayer*> ps;
    for (int i = 0; i < 4; ++i) {
        RoomPlayer& p = Add("1.1", relay.port());
        ASSERT_TRUE(Connected(p));
        ASSERT_TRUE(Match(p));
        ps.push_back(&p);
    }
    ASSERT_TRUE(PumpUntil([&] { return ps[0]->client->room()->players.size() == 4; }));
    constexpr int kCalls = 60;
    constexpr int kLast = 30;  // stream values 0 … kLast, then kLast again
    std::vector<int> views, written(4, 0);
    std::vector<std::map<int, std::vector<int>>> streamSeen(4);  // receiver → view → values
    for (int i = 0; i < 4; ++i) {
        views.push_back(ps[i]->client->CreateObject("NetCharacter/Character0", {}, {})->viewId);
        ps[i]->client->SetStreamHandler(views[i], [&, i](NetStream& s) {
            // Writes 0, 1, … 30, 30, 30. The counter goes on rising but the value is capped, so a
            // lost datagram with the last value is made good by the next one.
            s.Write(std::int32_t{std::min(written[i]++, kLast)});  // stays at kLast once there
        });
    }
    // Every player must know all four objects before the exchange starts, since the calls and
    // streams below are addressed to their views.
    ASSERT_TRUE(PumpUntil([&] {
        for (auto* p : ps)
            for (int v : views)
                if (!p->client->FindObject(v)) return false;
        return true;
    }));
    // The owner is left out because its view already has the handler that writes; a reading one in
    // its place would end the stream.
    for (int r = 0; r < 4; ++r)
        for (int w = 0; w < 4; ++w)
            if (r != w)
                ps[r]->client->SetStreamHandler(views[w], [&, r, w](NetStream& s) {
                    if (auto v = s.Read())
                        streamSeen[r][views[w]].push_back(std::get<std::int32_t>(*v));
                });
    // Everyone calls everyone, interleaved, with frames in between.
    for (int k = 0; k < kCalls; ++k) {
        for (int i = 0; i < 4; ++i)
            ps[i]->client->Call(views[i], "Seq", CallTarget::All, {std::int32_t{k}});
        PumpFor(0.01);
    }
    // Each player should record 60 calls from each of four senders, its own included, so 240
    // lines. This is only a lower bound; the exact count per sender is checked below and would
    // show duplicates.
    auto complete = [&] {
        for (auto* p : ps)
            if (p->calls.size() < 4u * kCalls) return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil(complete, 20));
    PumpFor(2.0);  // the streams reach their last value
    for (int r = 0; r < 4; ++r) {
        std::map<int, std::vector<int>> bySender;
        for (auto& line : ps[r]->calls) {
            int view = 0, k = 0, from = 0;
            // A line reads like "1001 Seq from 1 17": the view, the sender's actor number and the
            // call's running number, in that order.
            ASSERT_EQ(std::sscanf(line.c_str(), "%d Seq from %d %d", &view, &from, &k), 3) << line;
            bySender[from].push_back(k);
        }
        ASSERT_EQ(bySender.size(), 4u);
        for (auto& [from, ks] : bySender) {
            ASSERT_EQ(ks.size(), static_cast<std::size_t>(kCalls)) << "from " << from;
            // With exactly 60 entries and number k at position k, no call was lost, repeated or
            // overtaken by another.
            for (int k = 0; k < kCalls; ++k) EXPECT_EQ(ks[static_cast<std::size_t>(k)], k);
        }
        for (int w = 0; w < 4; ++w) {
            if (w == r) continue;
            auto& vs = streamSeen[r][views[w]];
            ASSERT_FALSE(vs.empty());
            // Equal neighbours are allowed because the last value repeats, and gaps are too
            // because streams may lose datagrams. Only a step back is an error.
            for (std::size_t i = 1; i < vs.size(); ++i) EXPECT_LE(vs[i - 1], vs[i]);
            EXPECT_EQ(vs.back(), kLast);
        }
    }
    // Without at least one dropped datagram the run would have shown nothing about loss.
    EXPECT_GT(relay.dropped(), 0u);
}

}  // namespace
