// The advert service: the three advert networks the game shows adverts from, played locally.
//
//   zipfoot-adservice [--settings FILE] [--listen ADDR:PORT] [--data-dir DIR]
//
// It listens only where told: 127.0.0.1:8782 unless the settings or --listen say otherwise. The
// creatives it draws at start are kept in the data folder (default: ./adservice).
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/net/Address.h"
#include "services/adservice/AdService.h"
#include "services/adservice/AdServiceSettings.h"
#include "services/common/SettingsFile.h"

namespace fs = std::filesystem;

namespace {
// volatile sig_atomic_t is the type a signal handler may write while the main code reads it.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag. Stopping the service and printing are left to main, since neither belongs in
// a signal handler.
void OnSignal(int) {
    g_stop = 1;
}

int Usage() {
    std::cerr
        << "usage: zipfoot-adservice [--settings FILE] [--listen ADDR:PORT] [--data-dir DIR]\n";
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    fs::path settingsFile;
    std::string listen, dataDir = "adservice";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and steps past it. At the end of the line it returns false, so
        // the option's branch fails and the chain falls through to Usage. The empty branches below
        // are complete, because value has already stored the text.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--settings" && value(v))
            settingsFile = v;
        else if (a == "--listen" && value(listen)) {
        } else if (a == "--data-dir" && value(dataDir)) {
        } else
            return Usage();
    }
    if (settingsFile.empty()) settingsFile = services::FindSettingsFile(argv[0], "adservice.json");
    std::string error;
    adservice::AdServiceSettings settings;
    // Without a file the service runs on the defaults in AdServiceSettings; a file that is there
    // but does not load ends the program.
    if (fs::exists(settingsFile)) {
        auto loaded = adservice::LoadAdServiceSettings(settingsFile, &error);
        if (!loaded) {
            std::cerr << "zipfoot-adservice: " << error << '\n';
            return 1;
        }
        settings = *loaded;
    }
    // Parsed after the file is loaded, so the command line wins. A bad address exits with 2, like
    // other bad options, while failures to load or start exit with 1.
    if (!listen.empty() &&
        !engine::ParseHostPort(listen, &settings.listenHost, &settings.listenPort)) {
        std::cerr << "zipfoot-adservice: --listen must be ADDR:PORT\n";
        return 2;
    }
    // Replaces whatever the settings file gave, even when --data-dir was not used.
    settings.creativesDir = dataDir;
    adservice::AdService service(settings);
    if (!service.Start(&error)) {
        std::cerr << "zipfoot-adservice: " << error << '\n';
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The port comes from the service, not from the settings, so the line shows the one it reports
    // after starting.
    std::cout << "zipfoot-adservice listening on " << settings.listenHost << ":" << service.port()
              << " (creatives in " << dataDir << ")" << std::endl;
    while (!g_stop) pause();
    service.Stop();
    const auto st = service.stats();
    int impressions = 0, rewards = 0;
    // Counters are kept per network and, within it, per kind; the closing line adds up both
    // levels.
    for (const auto& [net, kinds] : st.byNetwork)
        for (const auto& [kind, c] : kinds) {
            impressions += c.impressions;
            rewards += c.rewards;
        }
    std::cout << "zipfoot-adservice stopped: " << impressions << " impressions, " << rewards
              << " rewards" << std::endl;
    return 0;
}
