// The game server, and its admin commands on the same database.
//
//   zipfoot-gameserver [serve] [--settings FILE] [--data-dir DIR] [--listen ADDR:PORT] [--quiet]
//   zipfoot-gameserver present [--settings FILE] [--data-dir DIR] USERID COINS DRINKS MESSAGE
//
// MESSAGE may be one of the commands "cheat" and "CancelCheat", which the game acts on instead
// of showing them. While serving, GET /status from the same machine shows the server's counters
// (connections, refusals by kind, grouped writes).
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/Address.h"
#include "services/common/SettingsFile.h"
#include "services/gameserver/Backends.h"
#include "services/gameserver/Form.h"
#include "services/gameserver/GameServer.h"
#include "services/gameserver/Settings.h"

namespace fs = std::filesystem;
using namespace gameserver;

namespace {

// Returns the exit code for bad options, so callers can write "return Usage()".
int Usage() {
    std::cerr << "usage:\n"
                 "  zipfoot-gameserver [serve] [--settings FILE] [--data-dir DIR]"
                 " [--listen ADDR:PORT] [--quiet]\n"
                 "  zipfoot-gameserver present [--settings FILE] [--data-dir DIR]"
                 " USERID COINS DRINKS MESSAGE\n";
    return 2;
}

// The last resort for the data folder, used when neither --data-dir nor the settings name one.
// Without XDG_DATA_HOME or HOME it is relative to the current folder.
fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return fs::path(xdg) / "zipfoot-gameserver";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".local" / "share" / "zipfoot-gameserver";
    }
    return "gameserver-data";
}

// Prints the reason itself, so a caller only has to turn an empty result into exit code 1.
std::optional<Backends> Open(const ServerSettings& settings) {
    std::string error;
    auto backends = OpenBackends(settings, &error);
    if (!backends) std::cerr << "zipfoot-gameserver: " << error << '\n';
    return backends;
}

// Writes straight to the store that the settings name, without going through a running server.
// Exit code 2 means the arguments were wrong, 1 that the store did not open or has no such user.
int LeavePresent(const ServerSettings& settings, const std::vector<std::string>& args) {
    // The message has to arrive as one argument, so one with spaces needs quotes in the shell;
    // otherwise the count is not four.
    if (args.size() != 4) return Usage();
    // The upper bounds keep the narrowing casts below from changing a value. Coins and drinks may
    // be 0, so a present can carry a message alone, but a user number starts at 1.
    auto user = ParseInt(args[0], 1, INT32_MAX);
    auto coins = ParseInt(args[1], 0, INT32_MAX);
    auto drinks = ParseInt(args[2], 0, INT32_MAX);
    if (!user || !coins || !drinks) {
        std::cerr << "zipfoot-gameserver: USERID, COINS and DRINKS must be whole numbers\n";
        return 2;
    }
    auto backends = Open(settings);
    if (!backends) return 1;
    auto seq =
        backends->store->AddPresent(static_cast<UserId>(*user), static_cast<std::int32_t>(*coins),
                                    static_cast<std::int32_t>(*drinks), args[3]);
    // An empty result means the user does not exist; otherwise it holds the present's number.
    if (!seq) {
        std::cerr << "zipfoot-gameserver: no such user " << *user << '\n';
        return 1;
    }
    std::cout << "present " << *seq << " left for user " << *user << '\n';
    return 0;
}

// Every connection is a descriptor; take as many as the system lets this process have.
void RaiseDescriptorLimit() {
    rlimit limit{};
    // Lifts the soft limit to the hard one, which needs no privilege: with 1024 soft and 4096
    // hard, the process gets 4096. A failure is not reported and the server goes on with the limit
    // it had.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Runs the server from opening its storage to a clean stop. The order matters: storage and
// rankings must be ready before the port opens, and the signals must be blocked before Start.
int Serve(const ServerSettings& settings) {
    auto backends = Open(settings);
    if (!backends) return 1;
    ServerOptions options;
    options.checkHead = settings.checkHead;
    options.checkTail = settings.checkTail;
    options.adorderDir = settings.adorderDir;
    options.threads = settings.threads;
    options.keepAliveSec = settings.keepAliveSec;
    options.requestDeadlineMs = settings.requestDeadlineMs;
    options.maxConnections = settings.maxConnections;
    // Widened before multiplying, so the product is worked out in size_t; 64 KB becomes 65536
    // bytes.
    options.maxBodyBytes = static_cast<std::size_t>(settings.maxBodyKB) * 1024;
    options.newUsersPerSecond = settings.newUsersPerSecond;
    options.newUserBurst = settings.newUserBurst;
    options.replayMemory = static_cast<std::size_t>(settings.replayMemory);
    options.replayWindowSec = settings.replayWindowSec;
    options.winBurst = settings.winBurst;
    // The same Redis handle the backends hold, not a second connection set up here.
    options.sharedRedis = backends->redis;
    options.sharedPrefix = settings.redisPrefix;
    options.logRequests = settings.logRequests;
    options.logSampleEvery = settings.logSampleEvery;
    RaiseDescriptorLimit();
    GameServer server(options, backends->store, backends->rankings);
    std::string error;
    // Done before Start, so rankings that cannot be loaded end the program without a client having
    // connected.
    if (!server.LoadRankings(&error)) {
        std::cerr << "zipfoot-gameserver: " << error << '\n';
        return 1;
    }
    // A closed log pipe or a client gone mid-reply must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // Signals are taken by sigwait below, not by whichever thread they happen to hit.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A new thread inherits the signal mask of the one that creates it. Blocking here, ahead of
    // Start, keeps SIGINT and SIGTERM pending for sigwait; blocked later, threads already running
    // could still take them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Returns the port in use, or a negative number on failure; the line printed below shows this
    // value, not the one in the settings.
    int port = server.Start(settings.listenHost, settings.listenPort);
    if (port < 0) {
        std::cerr << "zipfoot-gameserver: cannot listen on " << settings.listenHost << ':'
                  << settings.listenPort << '\n';
        return 1;
    }
    std::cout << "zipfoot-gameserver listening on " << settings.listenHost << ':' << port
              << " data "
              << (settings.storage == "postgres" ? std::string("postgres")
                                                 : settings.dataDir.string())
              << " ranks " << settings.rankIndex << std::endl;
    int sig = 0;
    // The main thread sleeps here for the server's whole life. Which of the two signals arrived
    // makes no difference.
    sigwait(&signals, &sig);
    std::cout << "zipfoot-gameserver stopping" << std::endl;
    server.Stop();  // answers the requests already begun and commits their writes
    std::cout << "zipfoot-gameserver stopped" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string command = "serve";
    // The command may be left out. Searching backwards from position 0 can match only at the very
    // start, so "--listen" first means serve with options, and "present" first is taken as the
    // command.
    if (!args.empty() && args[0].rfind("--", 0) != 0) {
        command = args[0];
        args.erase(args.begin());
    }
    fs::path settingsFile;
    std::string dataDir;
    std::string listen;
    bool quiet = false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches an option's value and moves i past it; false when the line ends first.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--settings") {
            if (!value(&v)) return Usage();
            settingsFile = v;
        } else if (a == "--data-dir") {
            if (!value(&dataDir)) return Usage();
        } else if (a == "--listen") {
            if (!value(&listen)) return Usage();
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            // Words that are not options are collected in order, so options may stand before,
            // between or after the four arguments of present.
            rest.push_back(a);
        }
    }
    if (settingsFile.empty()) settingsFile = services::FindSettingsFile(argv[0], "gameserver.json");
    std::string error;
    auto settings = LoadServerSettings(settingsFile, &error);
    if (!settings) {
        std::cerr << "zipfoot-gameserver: " << error << '\n';
        return 1;
    }
    // Order of choice for the data folder: command line, settings file, then DefaultDataDir.
    if (!dataDir.empty()) settings->dataDir = dataDir;
    if (settings->dataDir.empty()) settings->dataDir = DefaultDataDir();
    if (!listen.empty() &&
        !engine::ParseHostPort(listen, &settings->listenHost, &settings->listenPort)) {
        std::cerr << "zipfoot-gameserver: --listen wants ADDR:PORT\n";
        return 2;
    }
    // Can only switch request logging off; without --quiet the settings decide.
    if (quiet) settings->logRequests = false;
    // serve takes no further words, so a stray one gives the usage text instead of being ignored.
    if (command == "serve") return rest.empty() ? Serve(*settings) : Usage();
    if (command == "present") return LeavePresent(*settings, rest);
    return Usage();
}
