// Online races between real games: headless players started as processes meet through random
// matchmaking on a real room server on 127.0.0.1 and race one race, which every game must replay
// alike — the same places and times for every runner — also through a lossy, slow network.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "game/online/OnlineRules.h"
#include "support/LoopbackPort.h"
#include "support/LossyUdpRelay.h"
#include "support/RoomServerThread.h"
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

// Reads the game's event lines until it ends.
void Collect(Game& g) {
    std::string line;
    char c;
    while (read(g.out, &c, 1) == 1) {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        g.events.push_back(json::parse(line, nullptr, false));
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
  protected:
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
    std::vector<Game> Race(int players, int roomPort) {
        const auto matchAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count() +
                             8000;
        std::vector<Game> games;
        for (int i = 0; i < players; ++i) {
            auto args = Args(i, roomPort);
            args.push_back("--match-at");
            args.push_back(std::to_string(matchAt + 1000 * i));
            games.push_back(Spawn(args));
        }
        std::vector<std::thread> readers;
        for (Game& g : games) readers.emplace_back([&g] { Collect(g); });
        for (auto& t : readers) t.join();
        return games;
    }

    // Every game's result lists the same runners with the same places and times, the places are
    // 1..n, and each game's own XP and coins follow from its place and time.
    void ExpectOneRace(const std::vector<Game>& games) {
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
            const int n = static_cast<int>(games.size());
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
