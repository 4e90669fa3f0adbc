// scripts/gameserver.sh tells the truth: a server that cannot bind is a failure that shows the
// server's own message, a line left in an earlier run's log does not pass for a new start, and
// status and stop follow the real process.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/LoopbackPort.h"
#include "support/TempDir.h"

namespace {

struct ScriptRun {
    int code = -1;
    std::string out;  // stdout and stderr together
};

ScriptRun Script(const std::string& data, const std::string& args) {
    const std::string cmd = std::string("ZIPFOOT_BUILD_DIR='") + ZIPFOOT_BINARY_DIR +
                            "' ZIPFOOT_GAMESERVER_DATA='" + data + "' '" + ZIPFOOT_SOURCE_DIR +
                            "/scripts/gameserver.sh' " + args + " 2>&1";
    ScriptRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Holds a port on 127.0.0.1 for as long as it lives.
struct TakenPort {
    int fd = -1;
    int port = 0;
    TakenPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::listen(fd, 1) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            port = ntohs(a.sin_port);
    }
    ~TakenPort() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

TEST(GameServerScript, StartOnATakenPortFailsWithTheServersMessageWhateverTheOldLogSays) {
    testing_support::TempDir data("gsscript");
    // An earlier run's success must not count for this one.
    std::ofstream(data.path() + "/server.log") << "zipfoot-gameserver listening on 127.0.0.1:1\n";
    TakenPort taken;
    ASSERT_NE(taken.port, 0);
    const ScriptRun r =
        Script(data.path(), "start --listen 127.0.0.1:" + std::to_string(taken.port));
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("cannot listen on 127.0.0.1:" + std::to_string(taken.port)),
              std::string::npos)
        << r.out;
    const ScriptRun status = Script(data.path(), "status");
    EXPECT_NE(status.out.find("not running"), std::string::npos) << status.out;
    EXPECT_NE(status.code, 0);
}

TEST(GameServerScript, StartStatusAndStopFollowTheProcess) {
    testing_support::TempDir data("gsscript");
    const int port = testing_support::UnusedLoopbackPort();
    ASSERT_NE(port, 0);
    // Whatever fails below, the server started here does not outlive the test.
    struct StopAtEnd {
        std::string data;
        ~StopAtEnd() { Script(data, "stop"); }
    } stopAtEnd{data.path()};
    const ScriptRun start = Script(data.path(), "start --listen 127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(start.code, 0) << start.out;
    EXPECT_NE(start.out.find("listening on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << start.out;
    const ScriptRun again = Script(data.path(), "start --listen 127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_NE(again.out.find("already running"), std::string::npos) << again.out;
    const ScriptRun status = Script(data.path(), "status");
    EXPECT_EQ(status.code, 0) << status.out;
    EXPECT_NE(status.out.find("running (pid"), std::string::npos) << status.out;
    const ScriptRun stop = Script(data.path(), "stop");
    EXPECT_EQ(stop.code, 0) << stop.out;
    EXPECT_NE(stop.out.find("stopped"), std::string::npos) << stop.out;
    const ScriptRun after = Script(data.path(), "status");
    EXPECT_NE(after.code, 0);
    EXPECT_NE(after.out.find("not running"), std::string::npos) << after.out;
}
