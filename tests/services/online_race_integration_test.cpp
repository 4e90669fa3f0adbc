// Online races between real games: headless players started as processes meet through random
// matchmaking on a real room server on 127.0.0.1 and race one race, which every game must replay
// alike — the same places and times for every runner — also through a lossy, slow network, with
// a player killed mid-race, with a stranger forging another runner's frames, and for a player
// alone whose room the server fills with computer runners.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/net/RoomProtocol.h"
#include "game/online/OnlineRules.h"
#include "game/race/FastestRun.h"
#include "support/LoopbackPort.h"
#include "support/LossyUdpRelay.h"
#include "support/RegisteredRoomServer.h"
#include "support/RoomServerThread.h"
#include "support/SharedStores.h"
#include "support/TempDir.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

const std::string kHeadless = std::string(ZIPFOOT_BINARY_DIR) + "/zipfoot-headless";

struct Game {
    pid_t pid = -1;
    int out = -1;
    std::vector<json> events;
    int exitCode = -1;
};

// Starts a headless online player with stdout on a pipe.
Game Spawn(const std::vector<std::string>& args) {
    Game g;
    int fds[2];
    if (pipe(fds) != 0) return g;
    g.pid = fork();
    if (g.pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv{const_cast<char*>(kHeadless.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kHeadless.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    g.out = fds[0];
    return g;
}

// Reads the game's event lines until it ends; `onEvent` sees each one as it comes.
void Collect(Game& g, const std::function<void(const json&)>& onEvent = {}) {
    std::string line;
    char c;
    while (read(g.out, &c, 1) == 1) {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        g.events.push_back(json::parse(line, nullptr, false));
        if (onEvent) onEvent(g.events.back());
        line.clear();
    }
    close(g.out);
    int status = 0;
    waitpid(g.pid, &status, 0);
    g.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const json* Find(const Game& g, const std::string& event) {
    for (const json& e : g.events)
        if (e.is_object() && e.value("event", "") == event) return &e;
    return nullptr;
}

class OnlineRace : public ::testing::Test {
  public:
    // Every player gets its own profile and a settings file whose game server nobody runs, so
    // the games talk only to the room server under test.
    std::vector<std::string> Args(int i, int roomPort) {
        const std::string dir = tmp_.path() + "/p" + std::to_string(i);
        const std::string settings = tmp_.path() + "/settings.json";
        if (!std::filesystem::exists(settings)) {
            const std::string base =
                "http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()) + "/";
            std::ofstream(settings) << json{
                {"gameServerBase", base},
                {"configServerBase", base},
                {"roomServer",
                 "127.0.0.1:1"}}.dump();
        }
        return {"--data-dir",
                dir,
                "--settings",
                settings,
                "--seed",
                std::to_string(100 + i),
                "--tps",
                std::to_string(8 + i),
                "--online",
                "--room-server",
                "127.0.0.1:" + std::to_string(roomPort)};
    }

    // The games start together and ask for a room a second apart, a few seconds on: a slow
    // start-up cannot leave one behind the countdown, and the first has its room open before
    // the others look for one.
    // `onEvent(game, event)` runs on the game's reader thread.
    std::vector<Game> Race(int players, int roomPort,
                           const std::function<void(Game&, const json&)>& onEvent = {}) {
        return Race(std::vector<int>(players, roomPort), onEvent);
    }
    // As above, player i asking the room server on `roomPorts[i]`.
    std::vector<Game> Race(const std::vector<int>& roomPorts,
                           const std::function<void(Game&, const json&)>& onEvent = {}) {
        const int players = static_cast<int>(roomPorts.size());
        const auto matchAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count() +
                             8000;
        std::vector<Game> games;
        for (int i = 0; i < players; ++i) {
            auto args = Args(i, roomPorts[i]);
            args.push_back("--match-at");
            args.push_back(std::to_string(matchAt + 1000 * i));
            games.push_back(Spawn(args));
        }
        std::vector<std::thread> readers;
        for (Game& g : games)
            readers.emplace_back([&g, &onEvent] {
                Collect(g, [&](const json& e) {
                    if (onEvent) onEvent(g, e);
                });
            });
        for (auto& t : readers) t.join();
        return games;
    }

    // Every game's result lists the same runners with the same places and times, the places are
    // 1..n, no time beats the fastest run the rules allow, and each game's own XP and coins
    // follow from its place and time among `roomPlayers` (by default one per game).
    void ExpectOneRace(const std::vector<Game>& games, int roomPlayers = 0) {
        std::map<int, std::pair<int, double>> reference;
        for (std::size_t i = 0; i < games.size(); ++i) {
            const Game& g = games[i];
            std::string lines;
            for (const json& e : g.events) lines += e.dump() + "\n";
            ASSERT_EQ(g.exitCode, 0) << "game " << i << ":\n" << lines;
            const json* r = Find(g, "result");
            ASSERT_NE(r, nullptr) << "game " << i << " has no result";
            ASSERT_EQ((*r)["runners"].size(), games.size()) << r->dump();
            std::map<int, std::pair<int, double>> seen;
            for (const json& x : (*r)["runners"])
                seen[x["view"].get<int>()] = {x["place"].get<int>(), x["time"].get<double>()};
            if (i == 0) {
                reference = seen;
                std::vector<int> places;
                for (auto& [v, pt] : seen) places.push_back(pt.first);
                std::sort(places.begin(), places.end());
                for (std::size_t k = 0; k < places.size(); ++k)
                    EXPECT_EQ(places[k], static_cast<int>(k) + 1) << r->dump();
            } else {
                EXPECT_EQ(seen, reference) << "game " << i << " saw another race: " << r->dump();
            }
            const int place = (*r)["place"].get<int>();
            const float time = (*r)["time"].get<float>();
            const int n = roomPlayers ? roomPlayers : static_cast<int>(games.size());
            EXPECT_EQ((*r)["players"].get<int>(), n);
            for (const json& x : (*r)["runners"])
                EXPECT_GE(x["time"].get<double>(), FastestRaceSeconds() - 0.01) << r->dump();
            EXPECT_EQ((*r)["coins"].get<int>(), online::CalculateCoin(place, time, n));
            EXPECT_EQ((*r)["xp"].get<int>(), online::CalculatePoints(place, time, n));
            EXPECT_EQ((*r)["profile"]["versus"].get<int>(), 1);
            EXPECT_EQ((*r)["profile"]["wins"].get<int>(), place == 1 ? 1 : 0);
        }
    }

    TempDir tmp_{"online"};
};

TEST_F(OnlineRace, FourGamesMeetAndReplayTheSameRace) {
    testing_support::RoomServerThread server({});
    ASSERT_NE(server.port(), 0);
    const auto games = Race(4, server.port());
    ExpectOneRace(games);
}

// Two room servers sharing matchmaking through Redis, as the cluster runs them: players who
// reach different servers are sent on to the one with the open room and race one race.
TEST_F(OnlineRace, FourGamesOnTwoRegisteredRoomServersMeetInOneRace) {
    testing_support::RedisServer redis;
    if (!redis.ok()) GTEST_SKIP() << redis.why();
    testing_support::RegisteredRoomServer a(redis.port());
    testing_support::RegisteredRoomServer b(redis.port());
    ASSERT_NE(a.port(), 0);
    ASSERT_NE(b.port(), 0);
    const auto games = Race({a.port(), b.port(), a.port(), b.port()});
    // Four runners in every game's result: one room, whichever server each game asked.
    ExpectOneRace(games);
}

TEST_F(OnlineRace, ALossySlowNetworkStallsTheFrameCounterButNotTheAgreement) {
    testing_support::RoomServerThread server({});
    ASSERT_NE(server.port(), 0);
    testing_support::LossyUdpRelay relay(server.port(), 0.05, 50, 7);
    ASSERT_NE(relay.port(), 0);
    const auto games = Race(4, relay.port());
    ExpectOneRace(games);
    EXPECT_GT(relay.dropped(), 0u);
}

}  // namespace

namespace {

// Ends a game as a crash would: no goodbye, its socket simply gone.
void KillAfter(pid_t pid, double seconds) {
    std::thread([pid, seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        kill(pid, SIGKILL);
    }).detach();
}

// Races `players` games and kills the one that joined the room as `victimActor` three seconds
// after its start signal; returns the others.
std::vector<Game> RaceAndKill(OnlineRace& t, int players, int port, int victimActor, pid_t& victim);

TEST_F(OnlineRace, APlayerKilledMidRaceIsDroppedAndTheOthersFinish) {
    testing_support::RoomServerThread server({});
    ASSERT_NE(server.port(), 0);
    pid_t victim = -1;
    const auto survivors = RaceAndKill(*this, 3, server.port(), 3, victim);
    ASSERT_NE(victim, -1);
    ASSERT_EQ(survivors.size(), 2u);
    // The server noticed the silence and removed the player; its runner left every race.
    ExpectOneRace(survivors);
}

TEST_F(OnlineRace, AMasterKilledMidRaceSendsTheOthersBackToTheLobby) {
    testing_support::RoomServerThread server({});
    ASSERT_NE(server.port(), 0);
    pid_t victim = -1;
    const auto survivors = RaceAndKill(*this, 2, server.port(), 1, victim);
    ASSERT_NE(victim, -1);
    ASSERT_EQ(survivors.size(), 1u);
    const Game& g = survivors[0];
    EXPECT_EQ(g.exitCode, 8);
    EXPECT_EQ(Find(g, "result"), nullptr);
    const json* left = Find(g, "left");
    const json* start = Find(g, "start");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(start, nullptr);
}

}  // namespace

namespace {

std::vector<Game> RaceAndKill(OnlineRace& t, int players, int port, int victimActor,
                              pid_t& victim) {
    std::atomic<pid_t> marked{-1};
    auto games = t.Race(players, port, [&](Game& g, const json& e) {
        const std::string ev = e.value("event", "");
        if (ev == "room" && e.value("actor", 0) == victimActor) marked = g.pid;
        if (ev == "start" && g.pid == marked) KillAfter(g.pid, 3);
    });
    victim = marked;
    std::vector<Game> others;
    for (Game& g : games)
        if (g.pid != victim) others.push_back(g);
    return others;
}

}  // namespace

namespace {

// A stranger in the room: it joins through random matchmaking like any game and then forges
// frame tables for the two players' runners (a runner racing 5 m a frame), a few times a second
// for the whole race, staying under the server's limit of refused packets.
class Forger {
  public:
    Forger(int port, long long joinAtMs)
        : thread_([this, port, joinAtMs] { Run(port, joinAtMs); }) {}
    ~Forger() {
        stop_ = true;
        thread_.join();
    }
    int sent() const { return sent_; }
    bool joined() const { return joined_; }

  private:
    void Send(ENetPeer* peer, const std::vector<std::uint8_t>& bytes) {
        enet_peer_send(peer, 0,
                       enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    void Run(int port, long long joinAtMs) {
        using namespace engine::roomproto;
        ENetHost* host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress addr{};
        enet_address_set_host_ip(&addr, "127.0.0.1");
        addr.port = static_cast<enet_uint16>(port);
        ENetPeer* peer = enet_host_connect(host, &addr, kChannelCount, 0);
        engine::NetFrameTable fake;
        for (int f = 0; f < 300; ++f) fake[f] = 5.0f;
        const auto forged = EncodeValues({fake});
        auto nowMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
        bool up = false, asking = false;
        long long nextAsk = joinAtMs, nextForge = 0;
        int view = 1001;
        while (!stop_) {
            ENetEvent ev;
            while (enet_host_service(host, &ev, 5) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    up = true;
                    Send(peer, Encode(MsgType::Hello, Hello{"1.1", "Stranger"}));
                }
                if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
                if (auto d = Decode({ev.packet->data, ev.packet->dataLength})) {
                    if (d->type == MsgType::Joined) joined_ = true;
                    if (d->type == MsgType::RoomFailed) asking = false;
                }
                enet_packet_destroy(ev.packet);
            }
            const long long t = nowMs();
            if (up && !joined_ && !asking && t >= nextAsk) {
                Send(peer, Encode(MsgType::JoinRandom, JoinRandom{}));
                asking = true;
                nextAsk = t + 300;
            }
            if (joined_ && sent_ < 40 && t >= nextForge) {
                Send(peer, Encode(MsgType::Stream, StreamMsg{view, 1, forged}));
                view = view == 1001 ? 2001 : 1001;
                ++sent_;
                nextForge = t + 600;
            }
        }
        enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(host);
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> joined_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

TEST_F(OnlineRace, FramesForgedForAnotherRunnerChangeNothingInTheRace) {
    testing_support::RoomServerThread server({});
    ASSERT_NE(server.port(), 0);
    std::unique_ptr<Forger> forger;
    const auto games = Race(2, server.port(), [&](Game&, const json& e) {
        // Once the first game opened its room, the stranger comes in after the second.
        if (e.value("event", "") == "room" && e.value("master", false) && !forger)
            forger = std::make_unique<Forger>(
                server.port(), std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                       .count() +
                                   1500);
    });
    ASSERT_TRUE(forger);
    EXPECT_TRUE(forger->joined());
    const int sent = forger->sent();
    forger.reset();
    EXPECT_GT(sent, 10);
    // Three in the room (the stranger counts), two runners, one race on both games.
    ExpectOneRace(games, 3);
    server.Stop();
    EXPECT_GE(server.stats().refusedNotOwner, static_cast<std::uint64_t>(sent));
}

TEST_F(OnlineRace, APlayerAloneRacesTheServersBotsAndNoWinReachesTheRanking) {
    roomserver::RoomServerSettings settings;
    settings.botWaitSec = 1;
    testing_support::RoomServerThread server(settings);
    ASSERT_NE(server.port(), 0);
    Game g = Spawn(Args(0, server.port()));
    Collect(g);
    std::string lines;
    for (const json& e : g.events) lines += e.dump() + "\n";
    ASSERT_EQ(g.exitCode, 0) << lines;
    const json* r = Find(g, "result");
    ASSERT_NE(r, nullptr) << lines;
    ASSERT_EQ((*r)["runners"].size(), 4u) << r->dump();
    int bots = 0;
    std::vector<int> places;
    for (const json& x : (*r)["runners"]) {
        bots += x["bot"].get<bool>() ? 1 : 0;
        places.push_back(x["place"].get<int>());
        EXPECT_GE(x["time"].get<double>(), FastestRaceSeconds() - 0.01) << r->dump();
    }
    EXPECT_EQ(bots, 3);
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 4})) << r->dump();
    const int place = (*r)["place"].get<int>();
    const float time = (*r)["time"].get<float>();
    EXPECT_EQ((*r)["xp"].get<int>(), online::CalculatePoints(place, time, 4));
    EXPECT_EQ((*r)["coins"].get<int>(), online::CalculateCoin(place, time, 4));
    // Points and coins, but no versus match: no win of this race reaches the wins ranking.
    EXPECT_EQ((*r)["profile"]["versus"].get<int>(), 0);
    EXPECT_EQ((*r)["profile"]["wins"].get<int>(), 0);
}

}  // namespace
