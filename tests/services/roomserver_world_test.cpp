// Networked objects in two Worlds that share a loopback room server: the room's scene follows a
// late joiner, objects are built from their templates there, and calls find their handler by name.
#include <gtest/gtest.h>

#include "engine/NetView.h"
#include "engine/Network.h"
#include "engine/World.h"
#include "services/roomserver/LoopbackRoomServer.h"

using namespace engine;

namespace {

// One player's side: a World with its own client on the shared server. The server must outlive it,
// so the tests declare the server first.
struct Game {
    World world;
    explicit Game(roomserver::LoopbackRoomServer& server) {
        world.SetNetwork(server.NewClient());
        world.RegisterScene("LobbyScene", [](World&, Scene&) {});
        world.RegisterScene("RoomScene",
                            [](World& w, Scene&) { w.CreateObject("RoomController"); });
        // The view id becomes part of the object's name, so a test can find the copy of view 1001
        // as "Chara1001".
        world.netObjects().RegisterTemplate(
            "NetCharacter/Character0", [](World& w, const NetObject& o) {
                return w.CreateObject("Chara" + std::to_string(o.viewId));
            });
        world.LoadScene("LobbyScene");
        // Set before connecting, so that a game which joins a room later follows the room's scene
        // from the start.
        world.network().SetAutomaticallySyncScene(true);
        world.network().Connect({}, "1.1");
    }
    void Frames(int n) {
        // Advances this World alone, at 60 frames a second. For a message from a to b, a has to
        // run its frames first and b afterwards.
        for (int i = 0; i < n; ++i) world.RunFrame(1.0 / 60);
    }
};

TEST(RoomWorld, LateJoinerLoadsTheRoomSceneAndBuildsEveryObjectInIt) {
    roomserver::LoopbackRoomServer server;
    Game a(server), b(server);
    a.Frames(2);
    b.Frames(2);
    ASSERT_EQ(a.world.network().state(), NetState::ConnectedToMaster);
    // The scene is loaded from the event because the room must exist before it can have one. b
    // learns of the scene when it joins.
    a.world.network().events.roomCreated.Add([&] { a.world.network().LoadScene("RoomScene"); });
    ASSERT_TRUE(a.world.network().CreateRoom({4, true, true}));
    a.Frames(3);
    ASSERT_EQ(a.world.GetActiveScene()->name(), "RoomScene");
    GameObject* mine = a.world.netObjects().Create("NetCharacter/Character0", {1, 0, 0}, {});
    ASSERT_NE(mine, nullptr);
    NetView* view = mine->GetComponent<NetView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isMine());
    EXPECT_EQ(view->viewId(), 1001);

    ASSERT_TRUE(b.world.network().JoinRandomRoom());
    // Several frames, as the answer to the join, the scene load and the building of the objects
    // follow one another.
    b.Frames(4);
    ASSERT_EQ(b.world.GetActiveScene()->name(), "RoomScene");
    GameObject* copy = b.world.Find("Chara1001");
    ASSERT_NE(copy, nullptr);  // built after the scene load, so it survived it
    EXPECT_EQ(copy->scene(), b.world.GetActiveScene());
    EXPECT_EQ(copy->transform().position().x, 1);
    NetView* remote = copy->GetComponent<NetView>();
    ASSERT_NE(remote, nullptr);
    EXPECT_FALSE(remote->isMine());

    int got = 0;
    int sender = 0;
    remote->OnCall("SyncPlayerWinCount", [&](const NetArgs& args, int from) {
        // at() and get throw if the argument is missing or of another type, so a wrongly delivered
        // call cannot pass unnoticed.
        got = std::get<std::int32_t>(args.at(0));
        sender = from;
    });
    view->Call("SyncPlayerWinCount", CallTarget::All, {std::int32_t{12}});
    // a's frame comes first to send the call, then b's to receive it and run the handler found
    // under that name.
    a.Frames(1);
    b.Frames(1);
    EXPECT_EQ(got, 12);
    EXPECT_EQ(sender, 1);

    // The owner leaves: its object goes on the other game.
    a.world.network().LeaveRoom();
    a.Frames(2);
    b.Frames(2);
    EXPECT_EQ(b.world.Find("Chara1001"), nullptr);
    // b is the only player left, so the master's place has passed to it.
    EXPECT_TRUE(b.world.network().isMasterClient());
}

TEST(RoomWorld, WithoutANetworkEveryConnectionAttemptFails) {
    World w;
    // Starts at -1, which no reported cause is expected to equal, so an event that never comes
    // fails the check below.
    int cause = -1;
    w.network().events.connectFailed.Add([&](int c) { cause = c; });
    EXPECT_FALSE(w.network().Connect({}, "1.1"));
    // Connect already returns false, but the cause is checked only after a frame, so the event may
    // also be delivered by the frame loop.
    w.RunFrame(0.02);
    EXPECT_EQ(cause, NetCause::CannotReachServer);
    EXPECT_FALSE(w.network().connected());
}

}  // namespace
