#include "apps/host/GameHost.h"

#include <cstdlib>

#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Http.h"
#include "engine/Notifications.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "engine/audio/AudioFactory.h"
#include "engine/http/CurlHttpClient.h"
#include "engine/prefs/EncryptedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "game/GameScenes.h"

std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/zipfoot";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/zipfoot";
    return "./zipfoot-data";
}

bool SetUpGameWorld(engine::World& world, const HostOptions& options, GameSettings& settings,
                    std::string& error) {
    if (!options.settingsPath.empty() && !settings.LoadFile(options.settingsPath, error))
        return false;
    std::string dir = !options.dataDir.empty()    ? options.dataDir
                      : !settings.dataDir.empty() ? settings.dataDir
                                                  : DefaultDataDir();
    engine::Logger* log = &world.log();
    // Storage and notification trouble is worth seeing even when the game's own log is off.
    auto loud = [log](const std::string& line) {
        bool was = log->enabled();
        log->SetEnabled(true);
        log->Log(line);
        log->SetEnabled(was);
    };
    auto sink = [loud](const std::string& line) { loud("prefs: " + line); };
    world.SetPrefs(engine::OpenSqlitePrefs(dir + "/settings.db", sink),
                   engine::OpenEncryptedPrefs(dir + "/profile.db", dir + "/profile.key", sink));
    world.SetClock(std::make_unique<engine::SystemClock>());
    world.SetDevice(std::make_unique<engine::DesktopDeviceInfo>());
    world.SetHttp(options.network ? engine::MakeCurlHttpClient() : engine::MakeOfflineHttpClient());
    world.SetAudio(engine::audio::MakeAudioBackend(
        options.audio, [log](const std::string& line) { log->Log(line); }));
    engine::World* wp = &world;
    world.SetNotifications(engine::MakeStoredNotifications(
        dir + "/notifications.json", [wp] { return wp->clock().UtcNowTicks(); },
        engine::MakeDesktopNotifier(loud)));
    RegisterGameScenes(world, settings);
    return true;
}

void SaveStores(engine::World& world) {
    world.plainPrefs().Save();
    world.securePrefs().Save();
}
