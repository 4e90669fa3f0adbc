// Two server processes on the same PostgreSQL and Redis, as behind a load balancer: one is killed
// in the middle of a burst of entries. Every entry either server acknowledged is in the database,
// and the other server goes on answering, with the right ranks.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "ServerProcess.h"
#include "SharedStoreRig.h"

namespace gameserver {
namespace {

using testing::Finish;
using testing::SpawnServing;

class SharedServerAppTest : public testing::SharedStoreTest {
  protected:
    // Writes one settings file that both servers are started with. Listening on port 0 lets each
    // take a free port of its own, while the shared database and Redis addresses make them work on
    // the same data.
    std::vector<std::string> Common() {
        std::filesystem::create_directories(tmp_.dir() / "adorder");
        nlohmann::json s = {{"listen", "127.0.0.1:0"},
                            {"requestCheckHead", testing::kHead},
                            {"requestCheckTail", testing::kTail},
                            {"adorderDir", "adorder"},
                            {"threads", 2},
                            {"storage", "postgres"},
                            {"postgres", ConnInfo()},
                            {"rankIndex", "redis"},
                            {"redis", redis_.Address()}};
        std::ofstream(tmp_.dir() / "gameserver.json") << s.dump(2);
        return {"--settings", (tmp_.dir() / "gameserver.json").string()};
    }
};

TEST_F(SharedServerAppTest, KillingOneServerMidBurstLosesNoAcknowledgedEntry) {
    auto common = Common();
    int outA = -1, outB = -1, portA = 0, portB = 0;
    pid_t a = SpawnServing(common, &outA, &portA);
    pid_t b = SpawnServing(common, &outB, &portB);
    ASSERT_GT(portA, 0);
    ASSERT_GT(portB, 0);
    const int ports[2] = {portA, portB};

    constexpr int kPlayers = 8;
    const std::vector<std::string> users = testing::NewPlayersOver(portA, kPlayers);
    for (const auto& u : users) ASSERT_FALSE(u.empty());
    // Each thread writes only its own element, and the main thread reads them after the joins, so
    // plain ints are enough here; the counters shared between threads are atomic.
    std::vector<int> acked(kPlayers, 0);  // best acknowledged time in ms (0 = none)
    std::atomic<int> answered{0};
    std::atomic<int> answeredAfterKill{0};
    std::atomic<bool> killed{false};
    std::vector<std::thread> players;
    for (int p = 0; p < kPlayers; ++p) {
        players.emplace_back([&, p] {
            httplib::Client clients[2] = {httplib::Client("127.0.0.1", ports[0]),
                                          httplib::Client("127.0.0.1", ports[1])};
            bool down[2] = {false, false};
            for (auto& c : clients) {
                c.set_connection_timeout(1);
                c.set_read_timeout(3);
            }
            // Bounded: at most 1,500 entries each; taking turns between the two servers.
            int turn = p % 2;
            // The time drops by one millisecond each round, so each entry beats the player's
            // earlier ones and the latest acknowledged time is also the best.
            for (int ms = 29000; ms > 27500; --ms) {
                // The 400 answers are counted over all players together, which ends the burst
                // early once the surviving server has shown enough.
                if (killed && answeredAfterKill.load() >= 400) break;
                // Switches to the other server unless that one is down, in which case it stays.
                // With server 0 down, a player on 1 remains on 1; if that is down as well, the
                // next line ends the loop.
                turn = down[1 - turn] ? turn : 1 - turn;
                if (down[turn]) break;
                // Read before the request goes out. The flag is set only after the kill signal, so
                // an answer counted as after the kill belongs to a request that started after it.
                const bool afterKill = killed.load();
                auto res = clients[turn].Post(
                    "/ap/zipfoot/api/entryrank_time.php",
                    testing::Encode(
                        testing::Signed({{"diu", users[p]}, {"score_time", std::to_string(ms)}})),
                    "application/x-www-form-urlencoded");
                // Without a response it is unknown whether the entry was stored, so it is not
                // recorded as acknowledged.
                if (!res) {
                    down[turn] = true;  // the load balancer takes it out and tries the next
                    continue;
                }
                if (res->status == 200 && res->body.find("\"errcd\":0") != std::string::npos) {
                    acked[p] = ms;
                    answered.fetch_add(1);
                    if (afterKill) answeredAfterKill.fetch_add(1);
                }
            }
        });
    }
    // The kill waits for 200 acknowledged entries so that it lands in the middle of the traffic.
    // The deadline keeps a stalled server from hanging the test; the count is checked again after
    // the joins.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answered.load() < 200 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // SIGKILL cannot be caught, so the server gets no chance to flush or finish anything: what it
    // acknowledged must already be stored.
    kill(a, SIGKILL);
    killed = true;
    for (auto& t : players) t.join();
    Finish(a);
    EXPECT_GE(answered.load(), 200);
    EXPECT_GT(answeredAfterKill.load(), 0) << "the other server answered after the kill";

    std::string error;
    auto conn = PgConnection::Connect(ConnInfo(), &error);
    ASSERT_TRUE(conn) << error;
    httplib::Client survivor("127.0.0.1", portB);
    for (int p = 0; p < kPlayers; ++p) {
        auto r = conn->Run("score", "SELECT time_score FROM users WHERE id = $1",
                           PgParams().Int(std::stoi(users[p])));
        ASSERT_TRUE(r.Ok() && r.Rows() == 1);
        if (acked[p] != 0) {
            // Stored scores are kTimeBase minus the time, so faster is larger. The score may
            // exceed the acknowledged one: if 28900 was acknowledged and 28899 was stored but its
            // answer was lost, the database holds one more than expected here.
            EXPECT_GE(r.Int(0, 0), kTimeBase - acked[p]) << "player " << users[p];
        }
        // The survivor ranks from the index; the database says what the rank must be.
        auto better = conn->Run("better", "SELECT COUNT(*) FROM users WHERE time_score > $1",
                                PgParams().Int(r.Int(0, 0)));
        auto res = survivor.Post("/ap/zipfoot/api/getrank_time.php",
                                 testing::Encode(testing::Signed({{"diu", users[p]}})),
                                 "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(nlohmann::json::parse(res->body)["userrank"], 1 + better.Int(0, 0));
    }
    // Unlike the first server, this one is asked to stop and has to exit with status 0.
    kill(b, SIGTERM);
    close(outA);
    close(outB);
    EXPECT_EQ(Finish(b), 0);
}

}  // namespace
}  // namespace gameserver
