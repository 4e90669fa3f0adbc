// The room server: rooms, matchmaking and the relay for the online race, on ENet over UDP.
//
//   zipfoot-roomserver [--settings FILE] [--listen ADDR:PORT] [--max-users N]
//                      [--registry REDIS_ADDR:PORT] [--quiet]
//
// It listens only where told: 127.0.0.1:8781 unless the settings or --listen say otherwise.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "engine/net/Address.h"
#include "services/common/SettingsFile.h"
#include "services/roomserver/EnetRoomHost.h"
#include "services/roomserver/RoomRegistry.h"
#include "services/roomserver/Settings.h"

namespace fs = std::filesystem;
using namespace roomserver;

namespace {

EnetRoomHost* g_host = nullptr;  // for the signal handler only

// Calls Stop on the host so that Run returns and main can go on to print its totals. The null test
// covers the time after main has cleared the pointer.
void OnSignal(int) {
    if (g_host) g_host->Stop();
}

// Exit code 2 stands for a bad option or a setting out of range; code 1 is kept for a settings
// file that does not load or a host that does not open.
int Usage() {
    std::cerr << "usage: zipfoot-roomserver [--settings FILE] [--listen ADDR:PORT]"
                 " [--max-users N] [--registry REDIS_ADDR:PORT] [--quiet]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path settingsFile;
    std::string listen, maxUsers, registry;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and moves i past it. At the end of the line it returns
        // false, so an option such as a trailing --listen matches no branch and ends in Usage.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--settings" && value(v))
            settingsFile = v;
        else if (a == "--listen" && value(listen)) {
        } else if (a == "--max-users" && value(maxUsers)) {
        } else if (a == "--registry" && value(registry)) {
        } else if (a == "--quiet")
            quiet = true;
        else
            return Usage();
    }
    if (settingsFile.empty()) settingsFile = services::FindSettingsFile(argv[0], "roomserver.json");

    std::string error;
    RoomServerSettings settings;
    // A file that does not exist is no error: the defaults of RoomServerSettings stay in force.
    // One that exists but does not load ends the program.
    if (fs::exists(settingsFile)) {
        auto loaded = LoadRoomServerSettings(settingsFile, &error);
        if (!loaded) {
            std::cerr << "zipfoot-roomserver: " << error << '\n';
            return 1;
        }
        settings = *loaded;
    }
    // Options are applied after the file, so they win over it. The parsed host and port go
    // straight into settings.
    if (!listen.empty() &&
        !engine::ParseHostPort(listen, &settings.listenHost, &settings.listenPort)) {
        std::cerr << "zipfoot-roomserver: --listen must be ADDR:PORT\n";
        return 2;
    }
    if (!maxUsers.empty()) {
        char* end = nullptr;
        const long n = std::strtol(maxUsers.c_str(), &end, 10);
        // The test of end refuses trailing text such as "12x". A number too large for long comes
        // back from strtol as the largest long and fails the upper bound.
        if (*end != '\0' || n < 1 || n > 4000) {
            std::cerr << "zipfoot-roomserver: --max-users must be 1..4000\n";
            return 2;
        }
        settings.maxUsers = static_cast<int>(n);
    }
    // Runs after the overrides, so the values checked are the ones the host gets, whichever source
    // they came from.
    if (!CheckRoomServerSettings(settings, &error)) {
        std::cerr << "zipfoot-roomserver: " << error << '\n';
        return 2;
    }

    EnetRoomHost host(settings, [quiet](std::string_view line) {
        if (!quiet) std::cerr << line << '\n';
    });
    if (!host.Open(&error)) {
        std::cerr << "zipfoot-roomserver: " << error << '\n';
        return 1;
    }
    // With a registry, room servers share matchmaking: this one publishes its open rooms in
    // Redis and sends a random join it cannot seat to a server that can.
    std::unique_ptr<RoomRegistry> directory;
    if (!registry.empty()) {
        RegistryOptions ro;
        if (!engine::ParseHostPort(registry, &ro.redis.host, &ro.redis.port)) {
            std::cerr << "zipfoot-roomserver: --registry must be ADDR:PORT (a Redis server)\n";
            return 2;
        }
        // A variable that is set but empty counts as no password.
        if (const char* pw = std::getenv("ZIPFOOT_REDIS_PASSWORD"); pw && *pw) {
            ro.redis.password = pw;
        }
        // The port is asked of the host, not taken from the settings, so Open must have succeeded
        // before this.
        ro.self = settings.listenHost + ":" + std::to_string(host.port());
        directory = std::make_unique<RoomRegistry>(ro);
        host.server().SetDirectory(directory.get());
    }
    // Set before the handlers are installed, so the first signal they catch already finds a host
    // to stop.
    g_host = &host;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::cout << "zipfoot-roomserver listening on " << settings.listenHost << ":" << host.port()
              << " (at most " << settings.maxUsers << " users)" << std::endl;
    host.Run();
    // directory is declared after host and so is destroyed before it; detaching here keeps the
    // server from holding a pointer to a registry that is gone.
    host.server().SetDirectory(nullptr);
    const auto& st = host.server().stats();
    std::cout << "zipfoot-roomserver stopped: " << st.packetsIn << " packets, " << st.malformed
              << " malformed, " << st.refusedNotOwner << " not the owner's, " << st.kicked
              << " removed" << std::endl;
    // A signal arriving while host is being destroyed now finds null.
    g_host = nullptr;
    return 0;
}
