/*
 * Turns the host's options into a World ready to play. SetUpGameWorld first fixes the settings,
 * from a named file, a file FindSettingsFile turns up, or the built-in defaults, and then derives
 * the data folder from them. That folder decides where the profile stores, consent database,
 * replays and notifications go. The remaining services are then put into the World, the random
 * source is seeded and the game's scenes are registered. SaveStores is the counterpart at the end
 * of a run, after the game has changed the preferences.
 */
#include "apps/host/GameHost.h"

#include "engine/DateTime.h"
#include "engine/FileStore.h"

#include <cerrno>
#include <cstdlib>
#include <random>

#include "engine/Audio.h"
#include "engine/DateTime.h"
#include "engine/Device.h"
#include "engine/Http.h"
#include "engine/Network.h"
#include "engine/Notifications.h"
#include "engine/Prefs.h"
#include "engine/Video.h"
#include "engine/World.h"
#include "engine/audio/AudioFactory.h"
#include "engine/http/CurlHttpClient.h"
#include "engine/prefs/ProfileStores.h"
#include "engine/prefs/SqlitePrefs.h"
#include "engine/sdl/SdlShareSheet.h"
#include "engine/video/FfmpegVideo.h"
#include "game/GameScenes.h"

// The digit check comes first because strtoull alone would accept leading blanks and signs, and
// would wrap "-1" to a huge number. Twenty digits is the length of the largest 64-bit value,
// 18446744073709551615.
std::optional<std::uint64_t> ParseSeed(const std::string& text) {
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one. "99999999999999999999" passes the length test and is refused here.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') return std::nullopt;
    return static_cast<std::uint64_t>(v);
}

std::vector<std::filesystem::path> SettingsCandidates(const std::filesystem::path& exeDir,
                                                      const char* xdgDataDirs) {
    std::vector<std::filesystem::path> out;
    out.push_back(exeDir / "config" / "settings.json");
    // For an executable in /opt/game/bin this gives /opt/game/share/zipfoot/settings.json.
    out.push_back(exeDir.parent_path() / "share" / "zipfoot" / "settings.json");
    std::string dirs = xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share:/usr/share";
    // Splits on colons. "/a:b:/c" yields "/a", then "b", which is dropped as relative, then "/c";
    // the last piece sets at to one past the size, which ends the loop. Empty pieces are dropped
    // too.
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(at, end - at);
        // Only absolute folders count, so a stray relative entry cannot point into the
        // current folder.
        if (!dir.empty() && dir.front() == '/')
            out.push_back(std::filesystem::path(dir) / "zipfoot" / "settings.json");
        at = end + 1;
    }
    return out;
}

std::optional<std::filesystem::path> FindSettingsFile() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current folder stands in for the executable's.
    const std::filesystem::path exeDir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
    // The order of the candidates is their priority. An error while checking one counts as not
    // found, so the search moves on to the next.
    for (const auto& candidate : SettingsCandidates(exeDir, std::getenv("XDG_DATA_DIRS")))
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    return std::nullopt;
}

std::string DefaultDataDir() {
    // A variable that is set but empty is treated as unset, here and for HOME below.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/zipfoot";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/zipfoot";
    return "./zipfoot-data";
}

namespace {

// Host lines are worth seeing even when the game's own log is off.
void HostLog(engine::Logger& log, const std::string& line) {
    // The earlier state is put back afterwards, so one host line does not switch the game's log on
    // for good.
    const bool was = log.enabled();
    log.SetEnabled(true);
    log.Log(line);
    log.SetEnabled(was);
}

// 64 bits from the OS's entropy source, so every launch races differently.
std::uint64_t EntropySeed() {
    std::random_device device("/dev/urandom");
    // Each draw gives 32 bits; the first fills the upper half and the second the lower.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

bool SetUpGameWorld(engine::World& world, const HostOptions& options, GameSettings& settings,
                    std::string& error) {
    engine::Logger& hostLog = world.log();
    if (!options.settingsPath.empty()) {
        // A file that fails to load ends the set-up; there is no fall back to the defaults or to
        // another candidate.
        if (!settings.LoadFile(options.settingsPath, error)) return false;
        HostLog(hostLog, "settings: " + options.settingsPath + " (--settings)");
    } else if (const auto found = FindSettingsFile()) {
        if (!settings.LoadFile(found->string(), error)) return false;
        HostLog(hostLog, "settings: " + found->string());
    } else {
        HostLog(hostLog,
                "settings: no settings file found; built-in defaults (servers on 127.0.0.1, no "
                "request check texts, so the game server refuses requests; see --settings)");
    }
    // Must follow the loading above, or the file's value would replace the option.
    if (!options.roomServer.empty()) settings.roomServer = options.roomServer;
    // The option wins over the settings, and the settings over the user's folder.
    std::string dir = !options.dataDir.empty()    ? options.dataDir
                      : !settings.dataDir.empty() ? settings.dataDir
                                                  : DefaultDataDir();
    engine::Logger* log = &world.log();
    // Storage trouble is worth seeing even when the game's own log is off.
    engine::OpenProfileStores(world, dir, [log](const std::string& line) { log->Warn(line); });
    if (options.clockShiftDays != 0) {
        // The product is cast only after multiplying, so part of a day survives: 0.5 gives half of
        // kTicksPerDay.
        world.SetClock(std::make_unique<engine::ShiftedClock>(
            static_cast<std::int64_t>(options.clockShiftDays * engine::kTicksPerDay)));
    } else {
        world.SetClock(std::make_unique<engine::SystemClock>());
    }
    world.SetDevice(std::make_unique<engine::DesktopDeviceInfo>());
    world.SetHttp(options.network ? engine::MakeCurlHttpClient() : engine::MakeOfflineHttpClient());
    world.SetNetwork(options.network ? engine::MakeEnetRoomClient()
                                     : engine::MakeOfflineRoomClient());
    world.SetAudio(engine::audio::MakeAudioBackend(
        options.audio, [log](const std::string& line) { log->Log(line); }));
    // The test is for presence, not value, so a given seed of 0 is used as it stands.
    const std::uint64_t seed = options.seed ? *options.seed : EntropySeed();
    world.random().Seed(seed);
    HostLog(*log, "random seed: " + std::to_string(seed));
    engine::World* wp = &world;
    world.SetShareSheet(std::make_unique<engine::SdlShareSheet>());
    world.SetVideo(engine::MakeFfmpegVideoBackend());
    world.SetConsentPrefs(engine::OpenSqlitePrefs(
        dir + "/consent.db", [log](const std::string& line) { log->Warn(line); }));
    // Race replays beside the profile stores, not inside them.
    world.SetFiles(engine::MakeFolderFileStore(dir + "/replays"));
    // The clock is looked up through the World at each call, so a clock installed later, as the
    // headless player does, is the one used here.
    world.SetNotifications(engine::MakeStoredNotifications(
        dir + "/notifications.json", [wp] { return wp->clock().UtcNowTicks(); },
        engine::MakeDesktopNotifier([log](const std::string& line) { HostLog(*log, line); })));
    RegisterGameScenes(world, settings);
    return true;
}

bool SaveStores(engine::World& world) {
    // Both stores are saved before either is checked, so trouble in the first does not keep the
    // second from its attempt. What is still unsaved afterwards is the sign of failure.
    world.plainPrefs().Save();
    world.securePrefs().Save();
    return !world.plainPrefs().HasUnsavedChanges() && !world.securePrefs().HasUnsavedChanges();
}
