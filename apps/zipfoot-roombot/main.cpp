// Bot players for the room server: each connects, joins a random room (or creates one when none is
// open), creates its runner, answers the runner's requests as an owner does, and writes a growing
// frame table into its stream, as a runner in a race would. For trying the server by hand, for
// load, and to fill rooms.
//
//   zipfoot-roombot [--server HOST:PORT] [--bots N] [--seconds S] [--rate HZ] [--version V]
//
// Only loopback addresses are accepted. Stops by itself after --seconds (30 by default).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Network.h"
#include "engine/net/Address.h"

using namespace engine;

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A runner's frames: one per fixed step of 0.02 s since joining, the last 300 kept.
constexpr double kStep = 0.02;
constexpr int kKeptFrames = 300;

struct Bot {
    std::unique_ptr<RoomClient> client = MakeEnetRoomClient();
    int number = 0;
    int view = 0;
    double joinedAt = 0;
    long callsHeard = 0, streamsHeard = 0;
    bool failed = false;

    void Start(const RoomSettings& settings, const std::string& version) {
        auto& e = client->events;
        e.connectedToMaster.Add([this] { client->JoinRandomRoom(); });
        e.joinRandomFailed.Add([this](int, const std::string&) {
            client->CreateRoom({4, true, true});
        });
        e.createRoomFailed.Add([this](int, const std::string&) { failed = true; });
        e.connectFailed.Add([this](int cause) {
            std::fprintf(stderr, "bot %d: connection failed (cause %d)\n", number, cause);
            failed = true;
        });
        e.disconnected.Add([this](int cause) {
            if (cause == NetCause::ClientDisconnect) return;
            std::fprintf(stderr, "bot %d: disconnected (cause %d)\n", number, cause);
            failed = true;
        });
        e.roomJoined.Add([this] { OnJoined(); });
        e.callReceived.Add([this](int v, const std::string& name, const NetArgs&, int) {
            ++callsHeard;
            if (v != view) return;
            // Answer the requests every copy of a runner sends its owner.
            if (name == "SetPlayerColor")
                client->Call(view, "SetNormalTextureMessage", CallTarget::All);
            if (name == "SyncPlayerWinCountTrigger")
                client->Call(view, "SyncPlayerWinCount", CallTarget::All, {std::int32_t{0}});
            if (name == "SyncPlayerInfoDataStTrigger")
                client->Call(view, "SyncPlayerInfoDataSt", CallTarget::All,
                             {std::to_string(1000 + (number * 7919) % 8999)});
        });
        e.objectCreated.Add([this](const NetObject& o) {
            if (o.isMine) return;
            client->SetStreamHandler(o.viewId, [this](NetStream&) { ++streamsHeard; });
            // As every new copy of a runner does at its start.
            client->Call(o.viewId, "SetPlayerColor", CallTarget::All);
            client->Call(o.viewId, "SyncPlayerWinCountTrigger", CallTarget::All);
            client->Call(o.viewId, "SyncPlayerInfoDataStTrigger", CallTarget::All);
        });
        client->SetPlayerName("Bot" + std::to_string(number));
        client->Connect(settings, version);
    }

    void OnJoined() {
        joinedAt = Now();
        auto o = client->CreateObject(
            "NetCharacter/Character" + std::to_string(number % 8), {},
            Quat::AngleAxis(270, {0, 1, 0}),
            {"SetPlayerColor", "SyncPlayerWinCountTrigger", "SyncPlayerInfoDataStTrigger"});
        if (!o) return;
        view = o->viewId;
        client->SetStreamHandler(view, [this](NetStream& s) {
            const int last = static_cast<int>((Now() - joinedAt) / kStep);
            NetFrameTable table;
            for (int f = std::max(0, last - kKeptFrames + 1); f <= last; ++f)
                table.emplace_hint(table.end(), f, 0.14f + 0.001f * static_cast<float>(f % 50));
            s.Write(table);
        });
    }
};

int Usage() {
    std::fprintf(stderr,
                 "usage: zipfoot-roombot [--server HOST:PORT] [--bots N] [--seconds S]"
                 " [--rate HZ] [--version V]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    RoomSettings settings;
    std::string version = "1.1";
    int bots = 1;
    double seconds = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        if (a == "--server")
            settings.serverAddress = v;
        else if (a == "--bots")
            bots = std::atoi(v.c_str());
        else if (a == "--seconds")
            seconds = std::atof(v.c_str());
        else if (a == "--rate")
            settings.serializationRate = std::atof(v.c_str());
        else if (a == "--version")
            version = v;
        else
            return Usage();
    }
    std::string host;
    int port = 0;
    if (!ParseHostPort(settings.serverAddress, &host, &port) ||
        (host.rfind("127.", 0) != 0 && host != "localhost" && host != "::1")) {
        std::fprintf(stderr, "zipfoot-roombot: --server must be a loopback HOST:PORT\n");
        return 2;
    }
    if (bots < 1 || bots > 1000 || seconds <= 0 || seconds > 3600 ||
        settings.serializationRate <= 0 || settings.serializationRate > 100)
        return Usage();

    std::vector<std::unique_ptr<Bot>> all;
    for (int i = 0; i < bots; ++i) {
        all.push_back(std::make_unique<Bot>());
        all.back()->number = i + 1;
    }
    // One after another, 50 ms apart, so that each finds the room the one before opened.
    const double started = Now();
    const double until = started + seconds;
    std::size_t begun = 0;
    while (Now() < until) {
        while (begun < all.size() && Now() >= started + 0.05 * static_cast<double>(begun))
            all[begun++]->Start(settings, version);
        for (auto& b : all) b->client->Poll(Now());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    long calls = 0, streams = 0, inRooms = 0, failed = 0;
    for (auto& b : all) {
        calls += b->callsHeard;
        streams += b->streamsHeard;
        inRooms += b->client->room() ? 1 : 0;
        failed += b->failed ? 1 : 0;
        b->client->Disconnect();
    }
    for (int i = 0; i < 20; ++i) {
        for (auto& b : all) b->client->Poll(Now());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("%d bots: %ld in rooms, %ld failed, %ld calls and %ld stream values heard\n", bots,
                inRooms, failed, calls, streams);
    return failed ? 1 : 0;
}
