// The headless player: runs the real game without a display, through the title into a race with a
// built-in tapper (or, with --train, through a training and the status-up dialog), and prints one
// JSON line per event. Exits 0 after the result.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "apps/host/GameHost.h"
#include "engine/Device.h"
#include "engine/Http.h"
#include "engine/World.h"
#include "engine/http/CurlHttpClient.h"
#include "engine/render/RenderBackend.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "game/app/HeadlessPlayer.h"
#include "game/online/HeadlessOnlinePlayer.h"
#include "game/race/GameController.h"
#include "game/race/RaceReplay.h"
#include "game/race/ReplayRun.h"
#include "game/training/HeadlessTraining.h"

namespace {

// Exit codes: 0 done, 1 the run failed, 2 bad options, 3 played but the profile was not saved.
constexpr int kExitUnsaved = 3;

// Prints every request the game sends, then hands it on.
class LoggingHttp : public engine::HttpClient {
  public:
    // Takes ownership of the client it wraps.
    LoggingHttp(std::unique_ptr<engine::HttpClient> inner) : inner_(std::move(inner)) {}
    // The line is printed before the request is handed on, so it appears even if no reply comes.
    // The callback goes to the inner client as it is, so replies are not printed.
    void PostForm(const std::string& url, const engine::FormFields& f, double t,
                  engine::HttpCallback done) override {
        Print(url);
        inner_->PostForm(url, f, t, std::move(done));
    }
    void Get(const std::string& url, double t, engine::HttpCallback done) override {
        Print(url);
        inner_->Get(url, t, std::move(done));
    }
    // Polling and the in-flight count belong to the inner client, since this wrapper holds no
    // requests of its own.
    void Poll() override { inner_->Poll(); }
    int InFlight() const override { return inner_->InFlight(); }

  private:
    static void Print(const std::string& url) {
        std::string path = url.substr(url.find('/', url.find("//") + 2));
        std::printf("{\"event\":\"request\",\"path\":\"%s\"}\n", path.c_str());
        // Output to a pipe is buffered in blocks, so without the flush a script reading the events
        // would get them late. The other event lines are flushed for the same reason.
        std::fflush(stdout);
    }
    std::unique_ptr<engine::HttpClient> inner_;
};

void Usage() {
    std::printf(
        "usage: zipfoot-headless [options]\n"
        "  --data-dir DIR      where the profile lives\n"
        "  --settings FILE     settings file\n"
        "  --seed N            random seed (lanes, opponents, their statistics)\n"
        "  --level N           level 0-5, 6 the final level (a first race is the tutorial's level "
        "0)\n"
        "  --tps X             taps per second (default 12)\n"
        "  --first-touch S     first tap S seconds after the start signal; negative: before it\n"
        "  --offline           no network\n"
        "  --online            race online: lobby, random matchmaking, the room's race\n"
        "  --room-server H:P   the room server to meet at (default: the settings' roomServer)\n"
        "  --match-at MS       with --online: ask for a room no sooner than this wall-clock time\n"
        "                      (milliseconds since 1970), so that players started together meet\n"
        "  --replay FILE       run a saved race replay through the race rules and print its "
        "events\n"
        "                      (exit 0 when it gives the time it recorded, 6 when not)\n"
        "  --save-replay FILE  write the replay of the race this run raced into FILE\n"
        "  --shots DIR         also render off-screen and write pictures of the run into DIR\n"
        "  --clock-offset-minutes M  the device clock runs M minutes ahead of the system's\n"
        "  --version           the game's version\n"
        "training instead of a race:\n"
        "  --train MINUTES     start a training of that length (30, 60, 180 or 480) from the "
        "title;\n"
        "                      a training already running is collected instead\n"
        "  --skip-minutes M    then let the clock jump M minutes and collect the XP\n"
        "  --stat NAME         spend the XP on MaxSpeed, Accele, Brake or HP (default MaxSpeed;\n"
        "                      none: keep it)\n"
        "  --stop-after-start  quit right after starting (the training runs on while closed)\n"
        "exit code: 0 done, 1 the run failed, 2 bad options, 3 played but the profile could not\n"
        "be saved (storage trouble is also printed to stderr and as \"warning\" events)\n");
}

// Saves the profile and picks the exit code. A run whose progress did not reach the disk has not
// done its job, so a script that drives the player must not carry on as if it had: it ends with
// kExitUnsaved after an "unsaved" event. Files set aside and recovered are only warnings, since the
// profile on disk is whole again.
int Finish(engine::World& world, int rc, const std::string& error) {
    // Saves even when the run failed, so progress made before the failure is kept.
    const bool saved = SaveStores(world);
    if (rc != 0) std::fprintf(stderr, "zipfoot-headless: %s\n", error.c_str());
    if (saved) return rc;
    std::printf("%s\n", nlohmann::json{{"event", "unsaved"}}.dump().c_str());
    std::fflush(stdout);
    std::fprintf(stderr,
                 "zipfoot-headless: the profile could not be saved; this run's progress is lost "
                 "(see the warnings above)\n");
    // A failed run keeps its own code: rc 1 with an unsaved profile stays 1, while rc 0 becomes 3.
    return rc != 0 ? rc : kExitUnsaved;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions host;
    HeadlessPlayerOptions po;
    // A fixed default, so runs without --seed repeat the same draws. It is handed to the host
    // below in every case, which means SetUpGameWorld does not draw a seed from the OS for this
    // program.
    std::uint64_t seed = 1;
    bool offline = false;
    bool online = false;
    std::string roomServer;
    long long matchAtMs = 0;
    std::string shots;
    bool training = false;
    HeadlessTrainingOptions to;
    double clockOffsetMinutes = 0;
    std::string replayIn, replayOut;
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        // Ends the program with code 2 when the value is missing, so the branches below can use
        // the result without a check. It also advances i past the value.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zipfoot-headless: %s needs a value\n", k.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (k == "--help" || k == "-h") {
            Usage();
            return 0;
        } else if (k == "--version") {
            std::printf("zipfoot-headless %s\n", ZIPFOOT_VERSION);
            return 0;
        } else if (k == "--data-dir") {
            host.dataDir = value();
        } else if (k == "--settings") {
            host.settingsPath = value();
        } else if (k == "--seed") {
            const std::string v = value();
            const auto parsed = ParseSeed(v);
            if (!parsed) {
                std::fprintf(stderr, "zipfoot-headless: --seed needs a whole number, not %s\n",
                             v.c_str());
                return 2;
            }
            seed = *parsed;
        } else if (k == "--level") {
            po.level = std::atoi(value());
        } else if (k == "--tps") {
            po.tapsPerSecond = static_cast<float>(std::atof(value()));
        } else if (k == "--first-touch") {
            po.firstTouchDelay = static_cast<float>(std::atof(value()));
        } else if (k == "--replay") {
            replayIn = value();
        } else if (k == "--save-replay") {
            replayOut = value();
        } else if (k == "--shots") {
            shots = value();
        } else if (k == "--offline") {
            offline = true;
        } else if (k == "--online") {
            online = true;
        } else if (k == "--room-server") {
            roomServer = value();
        } else if (k == "--match-at") {
            matchAtMs = std::atoll(value());
        } else if (k == "--clock-offset-minutes") {
            clockOffsetMinutes = std::atof(value());
        } else if (k == "--train") {
            training = true;
            to.minutes = std::atoi(value());
        } else if (k == "--skip-minutes") {
            to.skipMinutes = std::atof(value());
        } else if (k == "--stop-after-start") {
            to.stopAfterStart = true;
        } else if (k == "--stat") {
            const std::string v = value();
            const char* names[4] = {"MaxSpeed", "Accele", "Brake", "HP"};
            // -1 stands for keeping the XP and -2 for a name not yet recognised; a match replaces
            // it with the index in names, so "Brake" gives 2. A -2 left after the loop is a wrong
            // name.
            to.statistic = v == "none" ? -1 : -2;
            for (int n = 0; n < 4; ++n)
                if (v == names[n]) to.statistic = n;
            if (to.statistic == -2) {
                std::fprintf(stderr,
                             "zipfoot-headless: --stat is MaxSpeed, Accele, Brake, HP or none\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "zipfoot-headless: unknown option %s (see --help)\n", k.c_str());
            return 2;
        }
    }
    // Checked once after the loop, whichever mode was asked for.
    if (po.level < 0 || po.level > 6) {
        std::fprintf(stderr, "zipfoot-headless: --level must be 0 to 6\n");
        return 2;
    }
    // A replay run ends here, before a World exists, so it opens no profile and sends no requests.
    if (!replayIn.empty()) {
        std::ifstream in(replayIn, std::ios::binary);
        std::stringstream bytes;
        // Streaming from an empty file extracts nothing and sets the fail bit, so an empty replay
        // is reported as unreadable too.
        if (!in || !(bytes << in.rdbuf())) {
            std::fprintf(stderr, "zipfoot-headless: cannot read the replay %s\n", replayIn.c_str());
            return 1;
        }
        std::string why;
        // The result of RunReplay becomes the exit code unchanged, which lets a script tell a
        // replay that ran with a different time from one that could not be opened.
        const int rc = RunReplay(bytes.str(), why, [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
        if (rc != 0)
            std::fprintf(stderr, "zipfoot-headless: %s: %s\n", replayIn.c_str(), why.c_str());
        return rc;
    }
    // There is no one to listen, so audio is off whatever the other options say.
    host.audio = false;
    host.network = !offline;
    host.seed = seed;
    host.roomServer = roomServer;
    // Refused before the World is built, so a wrong combination does not touch the profile.
    if (online && offline) {
        std::fprintf(stderr, "zipfoot-headless: --online and --offline exclude each other\n");
        return 2;
    }
    // Declared ahead of the platform and the players, which use it, so it is destroyed after them.
    engine::World world;
    // stdout carries only the event lines; the host's set-up lines (settings file, seed) go to
    // stderr, the game's own log nowhere.
    world.log().SetSink([](std::string_view line) {
        // A string_view need not end in a zero byte, so the length is passed along with the
        // pointer.
        std::fprintf(stderr, "zipfoot-headless: %.*s\n", static_cast<int>(line.size()),
                     line.data());
    });
    // Storage trouble (a read-only folder, a full disk, files moved aside) is an event line too,
    // and goes to stderr whether or not the log is on.
    world.log().SetWarningSink([](std::string_view line) {
        std::fprintf(stderr, "zipfoot-headless: warning: %.*s\n", static_cast<int>(line.size()),
                     line.data());
        // The message may hold bytes that are not valid UTF-8, such as those of a file name. The
        // replace handler used below substitutes them, where the default one would throw.
        const nlohmann::json event = {{"event", "warning"}, {"message", std::string(line)}};
        std::printf("%s\n",
                    event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        std::fflush(stdout);
    });
    GameSettings settings;
    std::string error;
    // Comes after both sinks are set, so the settings and seed lines and early storage warnings
    // reach them.
    if (!SetUpGameWorld(world, host, settings, error)) {
        std::fprintf(stderr, "zipfoot-headless: %s\n", error.c_str());
        return 1;
    }
    // From here on ordinary log lines are dropped; the warning sink stays in place.
    world.log().SetSink([](std::string_view) {});
    // A clock that moves with the stepped frames, so the game sees time pass as it plays.
    auto clock = std::make_unique<engine::FakeClock>(engine::SystemClock().UtcNowTicks(), "");
    // Advance counts in seconds, so an offset of 90 minutes moves the clock by 5400.
    clock->Advance(clockOffsetMinutes * 60);
    // The World takes ownership on the next line; this plain pointer is kept so the runs below can
    // move the clock. It is valid as long as the World keeps this clock.
    engine::FakeClock* c = clock.get();
    world.SetClock(std::move(clock));
    // Replaces the client SetUpGameWorld installed with a wrapped one, so the choice between
    // offline and real has to be made again here.
    world.SetHttp(std::make_unique<LoggingHttp>(offline ? engine::MakeOfflineHttpClient()
                                                        : engine::MakeCurlHttpClient()));
    // Initialised only with --shots; otherwise the run goes on without a picture being drawn.
    engine::SdlPlatform platform;
    if (!shots.empty()) {
        engine::SdlPlatform::Options so;
        so.headless = true;
        so.offscreen = true;
        // The platform is started before the first scene is loaded, and a failure ends the run
        // without playing.
        if (!platform.Init(so, world, error)) {
            std::fprintf(stderr, "zipfoot-headless: %s\n", error.c_str());
            return 1;
        }
        // The result is not checked, so a folder that already exists is fine.
        mkdir(shots.c_str(), 0755);
        po.lingerSeconds = 9;
    }
    world.LoadScene("Base");
    HeadlessPlayer player(world, po, [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    // Pictures every half second of play, numbered in order.
    int shot = 0;
    // Zero makes the first frame a picture.
    double nextShot = 0;
    if (!shots.empty())
        player.onFrame = [&] {
            // Called on each frame but lets one through per half second of unscaled time. The next
            // moment is counted from the frame just taken, so after a picture at 1.02 the next
            // comes at 1.52 or later.
            if (world.time().unscaledTime < nextShot) return;
            nextShot = world.time().unscaledTime + 0.5;
            engine::RgbaImage img;
            char path[512];
            // The number goes up whether or not the pixels can be read, so a failed read leaves a
            // gap in the sequence.
            std::snprintf(path, sizeof path, "%s/shot_%03d.png", shots.c_str(), shot++);
            if (world.renderBackend() && world.renderBackend()->ReadPixels(img))
                engine::SavePng(img, path);
        };
    // The runs call this to move the game's clock along with the frames they step.
    auto advance = [c](double s) { c->Advance(s); };
    if (online) {
        HeadlessOnlineOptions oo;
        oo.tapsPerSecond = po.tapsPerSecond;
        // A negative delay, meaning a tap before the start signal, is raised to 0 for online
        // races: -0.2 becomes 0. The local race gets the value as given.
        oo.firstTouchDelay = std::max(0.0f, po.firstTouchDelay);
        oo.matchAtMs = matchAtMs;
        HeadlessOnlinePlayer onlinePlayer(world, oo, [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
        // Shares the callback, and with it the picture counter and timer. Without --shots it is
        // empty.
        onlinePlayer.onFrame = player.onFrame;
        const int rc = onlinePlayer.Run([c](double s) { c->Advance(s); }, error);
        return Finish(world, rc, error);
    }
    int rc;
    // The training mode and the local race share the clock function and the frame callback, and
    // both leave their result in rc for Finish.
    if (training) {
        HeadlessTraining trainer(world, to, [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
        trainer.onFrame = player.onFrame;
        rc = trainer.Run(advance, error);
    } else {
        rc = player.Run(advance, error);
        // A replay is written only after a local race that succeeded; online and training runs do
        // not reach this.
        if (rc == 0 && !replayOut.empty()) {
            const GameController* gc = world.FindObjectOfType<GameController>(true);
            // No controller or an unfinished recording gives an empty string, which the check
            // below treats as a failure to write.
            const std::string bytes =
                gc && gc->recorder.complete() ? EncodeReplay(gc->recorder.replay()) : "";
            // The flush is part of the check because small writes stay in the stream's buffer, and
            // a full disk may show up only when they are pushed out.
            std::ofstream out(replayOut, std::ios::binary | std::ios::trunc);
            if (bytes.empty() ||
                !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
                !out.flush()) {
                // Finish prints this text, since rc is no longer 0, and still saves the profile.
                error = "the race's replay could not be written to " + replayOut;
                rc = 1;
            }
        }
    }
    return Finish(world, rc, error);
}
