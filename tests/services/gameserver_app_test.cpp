// The server executable as an operator runs it: serve on a given address, leave a present with
// the admin command while it runs, stop on SIGTERM; and killed outright in the middle of a burst
// of score entries, it has kept every entry it answered.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "GameServerHarness.h"
#include "ServerProcess.h"

namespace gameserver {
namespace {

using testing::Finish;
using testing::ReadLine;
using testing::Spawn;
using testing::SpawnServing;

// The fixture writes a settings file and one adorder text under a temporary directory, and the
// tests start the server executable on them as a child process. SpawnServing hands back its output
// descriptor and the port it took; requests then go to it over loopback HTTP, and its exit status
// shows how the run ended.
class GameServerAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "adorder");
        std::ofstream(dir_ / "adorder" / "0417.txt") << "{}";
        // Port 0 lets the system pick a free port, so a test learns the real one from
        // SpawnServing. The two check texts must agree with what testing::Signed signs with, or
        // the signed calls would not come back with errcd 0.
        std::ofstream(dir_ / "gameserver.json")
            << R"({"listen": "127.0.0.1:0", "requestCheckHead": "zF7q",)"
            << R"( "requestCheckTail": "Kp3xW9mL", "adorderDir": "adorder", "threads": 4})";
    }
    // The order matters: BurstThenSignal takes the data directory from index 3 of this list to
    // find the database.
    std::vector<std::string> Common() {
        return {"--settings", (dir_ / "gameserver.json").string(), "--data-dir",
                (dir_ / "data").string()};
    }
    testing_support::TempDir tmp_{"app"};
    // Declared after tmp_ because members are initialised in declaration order and this one reads
    // tmp_.
    std::filesystem::path dir_ = tmp_.dir();
};

TEST_F(GameServerAppTest, ServesLeavesPresentsAndStopsOnTerm) {
    int out = -1;
    int port = 0;
    pid_t server = SpawnServing(Common(), &out, &port);
    ASSERT_GT(server, 0);
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    auto call = [&](const std::string& endpoint, const Fields& fields) {
        auto res = client.Post(("/ap/zipfoot/api/" + endpoint).c_str(),
                               testing::Encode(testing::Signed(fields)),
                               "application/x-www-form-urlencoded");
        // Exceptions are off for parsing: a body that is not JSON becomes a discarded value, and a
        // failed connection a null one.
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    };
    auto user = call("newuid.php", {{"os", "x"}, {"dvname", "y"}, {"lang_jp", "0"}});
    ASSERT_EQ(user.value("errcd", -1), 0);
    std::string uid = user["userid"];

    int adminOut = -1;
    auto adminArgs = Common();
    // The command word goes before the options and its operands after them. The 300 and the 2 come
    // back from check_pbox.php as coin and drink.
    adminArgs.insert(adminArgs.begin(), "present");
    adminArgs.insert(adminArgs.end(), {uid, "300", "2", "CancelCheat"});
    pid_t admin = Spawn(adminArgs, &adminOut);
    EXPECT_NE(ReadLine(adminOut).find("present 1"), std::string::npos);
    close(adminOut);
    EXPECT_EQ(Finish(admin), 0);

    // A second process left the present while the server kept running, so finding it here shows
    // that no restart is needed.
    auto box = call("check_pbox.php", {{"diu", uid}});
    EXPECT_EQ(box["seq"], 1);
    EXPECT_EQ(box["msg"], "CancelCheat");
    EXPECT_EQ(box["coin"], 300);
    EXPECT_EQ(box["drink"], 2);

    // A present for a player who does not exist is refused.
    adminArgs = Common();
    adminArgs.insert(adminArgs.begin(), "present");
    // One player was created in this data directory, so id 42 belongs to nobody.
    adminArgs.insert(adminArgs.end(), {"42", "1", "1", "hi"});
    admin = Spawn(adminArgs, &adminOut);
    close(adminOut);
    EXPECT_EQ(Finish(admin), 1);

    // The default action of SIGTERM would end the process by signal, so a result of 0 means the
    // server caught it and left by itself.
    kill(server, SIGTERM);
    close(out);
    EXPECT_EQ(Finish(server), 0);
}

TEST_F(GameServerAppTest, RefusesSettingsWithoutCheckTexts) {
    // Opening the stream empties the file SetUp wrote, so only the listen address is left and the
    // executable must exit with 1.
    std::ofstream(dir_ / "gameserver.json") << R"({"listen": "127.0.0.1:0"})";
    int out = -1;
    pid_t pid = Spawn(Common(), &out);
    close(out);
    EXPECT_EQ(Finish(pid), 1);
}

// Players send improving times as fast as the server answers; mid-burst the server is stopped by
// the signal. Every entry it acknowledged must be in the database afterwards.
void BurstThenSignal(const std::vector<std::string>& common, int sig) {
    int out = -1;
    int port = 0;
    pid_t server = SpawnServing(common, &out, &port);
    ASSERT_GT(server, 0);
    ASSERT_GT(port, 0);

    constexpr int kPlayers = 8;
    const std::vector<std::string> users = testing::NewPlayersOver(port, kPlayers);
    for (const auto& u : users) ASSERT_FALSE(u.empty());
    // A slot is written only by its own player's thread and read after the joins, so plain ints
    // need no lock; the count shared by the threads is atomic.
    std::vector<int> acked(kPlayers, 0);  // best acknowledged time in ms (0 = none)
    std::atomic<int> answered{0};
    std::vector<std::thread> players;
    for (int p = 0; p < kPlayers; ++p) {
        // The player number is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        players.emplace_back([&, p] {
            httplib::Client c("127.0.0.1", port);
            c.set_connection_timeout(1);
            c.set_read_timeout(2);
            // Bounded: at most 2,000 entries each, or until the server is gone.
            for (int ms = 29000; ms > 27000; --ms) {
                auto res = c.Post("/ap/zipfoot/api/entryrank_time.php",
                                  testing::Encode(testing::Signed(
                                      {{"diu", users[p]}, {"score_time", std::to_string(ms)}})),
                                  "application/x-www-form-urlencoded");
                if (!res) break;
                if (res->status == 200 && res->body.find("\"errcd\":0") != std::string::npos) {
                    // Times only fall, so the latest acknowledged one is also the best. An entry
                    // whose reply was lost is not counted here, even if the server stored it.
                    acked[p] = ms;
                    answered.fetch_add(1);
                }
            }
        });
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waiting for 200 answers puts the signal inside the burst: 8 players with 2,000 entries each
    // can send 16,000.
    while (answered.load() < 200 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(server, sig);
    for (auto& t : players) t.join();
    close(out);
    int status = 0;
    // The raw wait status is needed to tell an exit with code 0, due after SIGTERM, from a death
    // by signal, due after SIGKILL.
    waitpid(server, &status, 0);
    if (sig == SIGTERM) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_GE(answered.load(), 200);

    sqlite3* db = nullptr;
    // A killed process can leave a journal that SQLite must work through before it reads, which
    // needs write access. Without the create flag a missing database is an error.
    ASSERT_EQ(sqlite3_open_v2(DatabaseFile(common[3]).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    for (int p = 0; p < kPlayers; ++p) {
        if (acked[p] == 0) continue;
        sqlite3_stmt* s = nullptr;
        std::string sql = "SELECT time_score FROM users WHERE id = " + users[p];
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        // The stored score is 30000 minus the time: an acknowledged 28950 asks for at least 1050.
        // A higher score is fine, as it comes from an entry stored without its reply arriving.
        EXPECT_GE(sqlite3_column_int(s, 0), 30000 - acked[p]) << "player " << users[p];
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

TEST_F(GameServerAppTest, KilledMidBurstItKeepsEveryAnsweredEntry) {
    // SIGKILL cannot be caught, so nothing can be flushed at the end: an entry survives only if it
    // had already left the process's memory.
    BurstThenSignal(Common(), SIGKILL);
}

TEST_F(GameServerAppTest, StoppedMidBurstItAnswersWhatBeganAndKeepsIt) {
    BurstThenSignal(Common(), SIGTERM);
}

}  // namespace
}  // namespace gameserver
