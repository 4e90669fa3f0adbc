// The server executable as an operator runs it: serve on a given address, leave a present with
// the admin command while it runs, stop on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "GameServerHarness.h"

namespace gameserver {
namespace {

const std::string kExe = std::string(ZIPFOOT_BINARY_DIR) + "/zipfoot-gameserver";

// Starts the executable with stdout on a pipe; returns its pid.
pid_t Spawn(const std::vector<std::string>& args, int* outFd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kExe.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kExe.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    *outFd = fds[0];
    return pid;
}

std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

int Finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GameServerAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "adorder");
        std::ofstream(dir_ / "adorder" / "0417.txt") << "{}";
        std::ofstream(dir_ / "gameserver.json")
            << R"({"listen": "127.0.0.1:0", "requestCheckHead": "zF7q",)"
            << R"( "requestCheckTail": "Kp3xW9mL", "adorderDir": "adorder", "threads": 4})";
    }
    std::vector<std::string> Common() {
        return {"--settings", (dir_ / "gameserver.json").string(), "--data-dir",
                (dir_ / "data").string()};
    }
    testing_support::TempDir tmp_{"app"};
    std::filesystem::path dir_ = tmp_.dir();
};

TEST_F(GameServerAppTest, ServesLeavesPresentsAndStopsOnTerm) {
    auto args = Common();
    args.insert(args.end(), {"--listen", "127.0.0.1:0", "--quiet"});
    int out = -1;
    pid_t server = Spawn(args, &out);
    ASSERT_GT(server, 0);
    std::string line = ReadLine(out);
    auto at = line.find("127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << line;
    int port = std::stoi(line.substr(at + 10));
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    auto call = [&](const std::string& endpoint, const Fields& fields) {
        auto res = client.Post(("/ap/zipfoot/api/" + endpoint).c_str(),
                               testing::Encode(testing::Signed(fields)),
                               "application/x-www-form-urlencoded");
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    };
    auto user = call("newuid.php", {{"os", "x"}, {"dvname", "y"}, {"lang_jp", "0"}});
    ASSERT_EQ(user.value("errcd", -1), 0);
    std::string uid = user["userid"];

    int adminOut = -1;
    auto adminArgs = Common();
    adminArgs.insert(adminArgs.begin(), "present");
    adminArgs.insert(adminArgs.end(), {uid, "300", "2", "CancelCheat"});
    pid_t admin = Spawn(adminArgs, &adminOut);
    EXPECT_NE(ReadLine(adminOut).find("present 1"), std::string::npos);
    close(adminOut);
    EXPECT_EQ(Finish(admin), 0);

    auto box = call("check_pbox.php", {{"diu", uid}});
    EXPECT_EQ(box["seq"], 1);
    EXPECT_EQ(box["msg"], "CancelCheat");
    EXPECT_EQ(box["coin"], 300);
    EXPECT_EQ(box["drink"], 2);

    // A present for a player who does not exist is refused.
    adminArgs = Common();
    adminArgs.insert(adminArgs.begin(), "present");
    adminArgs.insert(adminArgs.end(), {"42", "1", "1", "hi"});
    admin = Spawn(adminArgs, &adminOut);
    close(adminOut);
    EXPECT_EQ(Finish(admin), 1);

    kill(server, SIGTERM);
    close(out);
    EXPECT_EQ(Finish(server), 0);
}

TEST_F(GameServerAppTest, RefusesSettingsWithoutCheckTexts) {
    std::ofstream(dir_ / "gameserver.json") << R"({"listen": "127.0.0.1:0"})";
    int out = -1;
    pid_t pid = Spawn(Common(), &out);
    close(out);
    EXPECT_EQ(Finish(pid), 1);
}

}  // namespace
}  // namespace gameserver
