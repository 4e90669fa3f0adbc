// Zipfoot, the desktop game. Opens a window and plays; without a display it runs headless.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/host/GameHost.h"
#include "engine/Device.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "engine/audio/Wav.h"
#include "engine/render/RenderBackend.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "game/app/GameSounds.h"

namespace {

// The desktop window's size and fullscreen state, kept in the plain store between runs.
constexpr const char* kKeyWindowWidth = "WindowWidth";
constexpr const char* kKeyWindowHeight = "WindowHeight";
constexpr const char* kKeyWindowFullscreen = "WindowFullscreen";

// The handler does nothing but set this flag, which the frame loop tests before each frame; saving
// and shutting down then happen in main, outside the signal context.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) {
    gStop = 1;
}

// In seconds, frames and screenshotAt a negative value means the option was not given, which
// leaves 0 usable as a real limit.
struct Args {
    HostOptions host;
    bool checkOnly = false;
    bool headless = false;
    bool fast = false;
    bool mute = false;
    double seconds = -1;
    long frames = -1;
    std::string screenshot;
    double screenshotAt = -1;
    std::string writeSounds;
    bool firstFrameTime = false;
};

void Usage() {
    std::printf(
        "usage: zipfoot [options]\n"
        "  --data-dir DIR       where the profile lives (default: $XDG_DATA_HOME/zipfoot)\n"
        "  --settings FILE      settings file (server addresses and the like)\n"
        "  --headless           no window (also chosen when there is no display)\n"
        "  --seconds S          quit after S seconds of play\n"
        "  --clock-offset-minutes M  the device clock runs M minutes ahead (coming back later to\n"
        "                       a training; it only ever moves forward between launches)\n"
        "  --frames N           quit after N frames\n"
        "  --fast               step the clock 1/60 s per frame without waiting (headless runs)\n"
        "  --screenshot FILE    write a PNG of the screen at quit (or at --screenshot-at S)\n"
        "  --screenshot-at S    when to take the screenshot, in seconds of play\n"
        "  --mute               no sound device\n"
        "  --first-frame-ms     print how long the launch took until the first frame was drawn\n"
        "  --clock-shift-days N move the device clock by N days (trying the daily bonus)\n"
        "  --seed N             seed of the random source (default: drawn from the OS, logged)\n"
        "  --write-sounds DIR   write every synthesised effect and music loop as WAV files, then "
        "quit\n"
        "  --version            the game's version\n");
}

// Returns false after printing the reason, and main then exits with 2. The help and version
// options end the process from in here, before anything has been set up.
bool Parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        // Moves i past the value it reads and prints its own message when there is none, so
        // callers just return false.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zipfoot: %s needs a value\n", k.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (k == "--help" || k == "-h") {
            Usage();
            std::exit(0);
        } else if (k == "--version") {
            std::printf("zipfoot %s\n", ZIPFOOT_VERSION);
            std::exit(0);
        } else if (k == "--check-options") {
            a.checkOnly = true;  // scripts ask before they start anything
        } else if (k == "--data-dir") {
            if (!next(a.host.dataDir)) return false;
        } else if (k == "--settings") {
            if (!next(a.host.settingsPath)) return false;
        } else if (k == "--headless") {
            a.headless = true;
        } else if (k == "--clock-offset-minutes") {
            if (!next(v)) return false;
            // Minutes are turned into days and added to the field that --clock-shift-days also
            // adds to, so the two options combine: 90 minutes is 90 / 1440 = 0.0625 days.
            a.host.clockShiftDays += std::atof(v.c_str()) / (24 * 60);
        } else if (k == "--fast") {
            a.fast = true;
        } else if (k == "--write-sounds") {
            if (!next(a.writeSounds)) return false;
        } else if (k == "--first-frame-ms") {
            a.firstFrameTime = true;
        } else if (k == "--mute") {
            a.mute = true;
        } else if (k == "--seed") {
            if (!next(v)) return false;
            a.host.seed = ParseSeed(v);
            if (!a.host.seed) {
                std::fprintf(stderr, "zipfoot: --seed needs a whole number, not %s\n", v.c_str());
                return false;
            }
        } else if (k == "--clock-shift-days") {
            if (!next(v)) return false;
            a.host.clockShiftDays += std::atof(v.c_str());
        } else if (k == "--seconds") {
            if (!next(v)) return false;
            a.seconds = std::atof(v.c_str());
        } else if (k == "--frames") {
            if (!next(v)) return false;
            a.frames = std::atol(v.c_str());
        } else if (k == "--screenshot") {
            if (!next(a.screenshot)) return false;
        } else if (k == "--screenshot-at") {
            if (!next(v)) return false;
            a.screenshotAt = std::atof(v.c_str());
        } else {
            std::fprintf(stderr, "zipfoot: unknown option %s (see --help)\n", k.c_str());
            return false;
        }
    }
    return true;
}

// Needs a render backend that can give its pixels back. No backend, a failed read and a failed
// write all end in the same message and false.
bool TakeScreenshot(engine::World& world, const std::string& path) {
    engine::RenderBackend* r = world.renderBackend();
    engine::RgbaImage img;
    if (!r || !r->ReadPixels(img) || !engine::SavePng(img, path)) {
        std::fprintf(stderr, "zipfoot: could not write screenshot %s\n", path.c_str());
        return false;
    }
    std::printf("screenshot: %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before the options are parsed, so the time printed by --first-frame-ms includes
    // parsing, world set-up and opening the window.
    const auto launched = std::chrono::steady_clock::now();
    Args args;
    if (!Parse(argc, argv, args)) return 2;
    // Comes after the whole line was parsed, so the exit code tells a script whether the options
    // are accepted: 0 if so, 2 if not.
    if (args.checkOnly) return 0;
    // The export needs neither a world nor a display, so it is finished before either is looked
    // at. The files listed in the result are printed even when it failed part way.
    if (!args.writeSounds.empty()) {
        engine::audio::ClipExport out = ExportGameSounds(args.writeSounds);
        for (auto& f : out.files) std::printf("%s\n", f.string().c_str());
        if (!out.ok) std::fprintf(stderr, "zipfoot: %s\n", out.error.c_str());
        return out.ok ? 0 : 1;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Counts as having no display when the X11 and the Wayland variable are both unset or empty.
    if ((!display || !*display) && (!wayland || !*wayland)) args.headless = true;
    args.host.audio = !args.mute;

    // Installed before the set-up: a signal that arrives during it is remembered, the loop is then
    // skipped, and the save at the end still runs.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    engine::World world;
    GameSettings settings;
    std::string error;
    if (!SetUpGameWorld(world, args.host, settings, error)) {
        std::fprintf(stderr, "zipfoot: %s\n", error.c_str());
        return 1;
    }
    engine::SdlPlatform platform;
    engine::SdlPlatform::Options po;
    po.headless = args.headless;
    // The window comes back as the player left it.
    engine::Prefs& prefs = world.plainPrefs();
    // The stored size is clamped because it may be out of range: a width of 100 becomes 320. With
    // nothing stored, the platform's own default goes through the same clamp.
    po.width = std::clamp(prefs.GetInt(kKeyWindowWidth, po.width), 320, 7680);
    po.height = std::clamp(prefs.GetInt(kKeyWindowHeight, po.height), 240, 4320);
    po.fullscreen = prefs.GetInt(kKeyWindowFullscreen, 0) != 0;
    // A headless run asks for an offscreen target when a screenshot is wanted, since
    // TakeScreenshot has to read pixels from somewhere.
    po.offscreen = args.headless && !args.screenshot.empty();
    // A failed start is not the end: a second try with fresh options drops the window, size and
    // fullscreen state and runs headless. Failing that too ends the program.
    if (!platform.Init(po, world, error)) {
        std::fprintf(stderr, "zipfoot: %s; running headless\n", error.c_str());
        engine::SdlPlatform::Options fallback;
        fallback.headless = true;
        fallback.offscreen = !args.screenshot.empty();
        if (!platform.Init(fallback, world, error)) {
            std::fprintf(stderr, "zipfoot: %s\n", error.c_str());
            return 1;
        }
    }

    world.LoadScene("Base");
    bool shotTaken = false;
    while (!gStop) {
        if (!platform.PumpEvents(world)) break;
        // With --fast the step does not depend on real time, so 600 frames are 10 s of play
        // however quickly they run. Otherwise PaceFrame supplies the step.
        double dt = args.fast ? 1.0 / 60.0 : platform.PaceFrame(world);
        world.RunFrame(dt);
        // The count is read after RunFrame, so 1 means that the first frame has just been
        // completed.
        if (args.firstFrameTime && world.time().frameCount == 1) {
            const std::chrono::duration<double, std::milli> ms =
                std::chrono::steady_clock::now() - launched;
            std::printf("first frame: %.1f ms\n", ms.count());
            std::fflush(stdout);
        }
        const double t = world.time().unscaledTime;
        // Without --screenshot-at the time is negative, this is skipped, and the picture is taken
        // after the loop.
        if (!shotTaken && !args.screenshot.empty() && args.screenshotAt >= 0 &&
            t >= args.screenshotAt) {
            // Counts as taken even if it failed. Otherwise a path that cannot be written would be
            // tried again on each later frame and once more at quit.
            shotTaken = TakeScreenshot(world, args.screenshot) || true;
        }
        // Both limits are tested after a frame has run, so --frames 0 still plays one frame.
        if (args.frames >= 0 && world.time().frameCount >= args.frames) break;
        if (args.seconds >= 0 && t >= args.seconds) break;
    }
    // Covers a run with no time given and one that ended before its time was reached.
    if (!shotTaken && !args.screenshot.empty()) TakeScreenshot(world, args.screenshot);
    // A run without a window leaves the stored window state alone. This has to precede SaveStores,
    // or the new values would miss the save.
    if (platform.hasWindow()) {
        const engine::SdlPlatform::WindowState ws = platform.windowState();
        prefs.SetInt(kKeyWindowFullscreen, ws.fullscreen ? 1 : 0);
        // In fullscreen the size is not stored, so the last windowed size is still there when the
        // player leaves fullscreen.
        if (!ws.fullscreen) {
            prefs.SetInt(kKeyWindowWidth, ws.width);
            prefs.SetInt(kKeyWindowHeight, ws.height);
        }
    }
    // A failed save is logged as a warning and does not change the exit code.
    if (!SaveStores(world))
        world.log().Warn("the profile could not be saved; this session's progress is lost");
    return 0;
}
