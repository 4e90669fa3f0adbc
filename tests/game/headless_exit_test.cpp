// The headless player's exit code and storage messages, run as a process on real files: a race
// whose progress cannot reach the disk must not end as a success, and recovered files are
// reported without failing the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

const std::string kHeadless = std::string(ZIPFOOT_BINARY_DIR) + "/zipfoot-headless";

struct RaceRun {
    int exitCode = -1;
    std::vector<json> events;  // stdout's event lines
    std::string messages;      // everything else (stderr)

    bool Has(const std::string& event) const {
        for (const json& e : events)
            if (e.value("event", "") == event) return true;
        return false;
    }
    int Count(const std::string& event) const {
        int n = 0;
        for (const json& e : events) n += e.value("event", "") == event;
        return n;
    }
};

// One offline race with the profile in `dataDir`. With `noFileGrowth` no file may grow by a byte,
// which is how a full disk looks to the game (write fails, the process lives on).
RaceRun Race(const std::string& dataDir, bool noFileGrowth = false) {
    RaceRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (noFileGrowth) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit none{0, 0};
            setrlimit(RLIMIT_FSIZE, &none);
        }
        execl(kHeadless.c_str(), kHeadless.c_str(), "--data-dir", dataDir.c_str(), "--seed", "7",
              "--offline", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        json event = line.starts_with('{') ? json::parse(line, nullptr, false) : json();
        if (event.is_object()) {
            run.events.push_back(std::move(event));
        } else {
            run.messages += line + "\n";
        }
        start = end + 1;
    }
    return run;
}

TEST(HeadlessExit, HealthyRacesEndWithZeroAndNoWarning) {
    TempDir dir("headless-exit");
    for (int i = 0; i < 2; ++i) {
        const RaceRun run = Race(dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.messages;
        EXPECT_TRUE(run.Has("result"));
        EXPECT_FALSE(run.Has("warning")) << run.messages;
        EXPECT_FALSE(run.Has("unsaved"));
        EXPECT_EQ(run.messages.find("warning"), std::string::npos) << run.messages;
    }
}

TEST(HeadlessExit, ARaceThatCannotBeSavedEndsWithThree) {
    TempDir dir("headless-exit");
    const RaceRun run = Race(dir.path(), /*noFileGrowth=*/true);
    EXPECT_EQ(run.exitCode, 3) << run.messages;
    EXPECT_TRUE(run.Has("result"));  // the race itself was run
    EXPECT_GT(run.Count("warning"), 0);
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.back().value("event", ""), "unsaved");
    EXPECT_NE(run.messages.find("warning: prefs "), std::string::npos) << run.messages;
    EXPECT_NE(run.messages.find("the profile could not be saved"), std::string::npos)
        << run.messages;
}

TEST(HeadlessExit, ARecoveredPlainStoreIsReportedButTheRaceSucceeds) {
    TempDir dir("headless-exit");
    ASSERT_EQ(Race(dir.path()).exitCode, 0);
    std::ofstream(dir.path() + "/settings.db", std::ios::binary | std::ios::trunc)
        << std::string(5000, '\x5a');
    const RaceRun run = Race(dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.messages;
    EXPECT_FALSE(run.Has("unsaved"));
    bool named = false;
    for (const json& e : run.events)
        if (e.value("event", "") == "warning" &&
            e.value("message", "").find("settings.db") != std::string::npos)
            named = true;
    EXPECT_TRUE(named) << run.messages;
    EXPECT_NE(run.messages.find("warning: prefs " + dir.path() + "/settings.db"), std::string::npos)
        << run.messages;
    // Once recovered, the next launch is quiet again.
    const RaceRun again = Race(dir.path());
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_FALSE(again.Has("warning")) << again.messages;
}

}  // namespace
