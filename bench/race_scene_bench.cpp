// CPU time per frame of the single-player race scene mid-race, with rendering into an
// off-screen 1280×720 surface and without rendering (targets: under 4 ms and under 0.2 ms), and
// rendered with the player on a recoloured other version (patterned parts are split finer).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/Device.h"
#include "engine/Http.h"
#include "engine/World.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/prefs/EncryptedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "engine/sdl/SdlPlatform.h"
#include "game/GameScenes.h"
#include "game/app/AppManager.h"
#include "game/app/GameSettings.h"
#include "game/profile/DataManager.h"
#include "game/race/GameController.h"

namespace {

struct RaceWorld {
    std::string dir;
    engine::World world;
    engine::FakeClock* clock = nullptr;
    GameController* gc = nullptr;
    engine::SdlPlatform platform;

    explicit RaceWorld(bool render, int character = 0) {
        char tmpl[] = "/tmp/zipfoot-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        world.log().SetSink([](std::string_view) {});
        world.SetPrefs(engine::OpenSqlitePrefs(dir + "/settings.db"),
                       engine::OpenEncryptedPrefs(dir + "/profile.db", dir + "/profile.key"));
        auto c = std::make_unique<engine::FakeClock>(engine::TicksFromCivil({2024, 4, 1, 3, 0, 0}));
        clock = c.get();
        world.SetClock(std::move(c));
        world.SetDevice(std::make_unique<engine::FakeDeviceInfo>());
        world.SetHttp(engine::MakeOfflineHttpClient());
        world.SetAudio(std::make_unique<engine::audio::NullAudioBackend>());
        if (render) {
            engine::SdlPlatform::Options o;
            o.headless = true;
            o.offscreen = true;
            std::string error;
            platform.Init(o, world, error);
        }
        GameSettings settings;
        RegisterGameScenes(world, settings);
        world.LoadScene("Base");
        Frames(60 * 5);  // to the title
        DataManager::Instance->tutorialMode = 4;
        if (character > 7) {
            DataManager::Instance->UnlockCharaLockData(character);
            DataManager::Instance->SetColorString(
                character,
                "0.900,0.800,0.100/1.000,1.000,1.000/0.100,0.300,1.000/"
                "0.200,0.900,0.300/1.000,0.200,0.200");
        }
        DataManager::Instance->SetCharaSelectNum(character);
        AppManager::Instance->LoadScene("GameScene", true);
        Frames(60);
        gc = world.FindObjectOfType<GameController>();
        gc->OnClickLevelSelect(0);
        while (!gc->flagRaceStarted) Frames(1);
        Frames(60);  // runners under way
    }
    ~RaceWorld() { std::filesystem::remove_all(dir); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->Advance(1.0 / 60.0);
            world.RunFrame(1.0 / 60.0);
        }
    }
};

void RaceFrame(benchmark::State& state, bool render, int character = 0) {
    RaceWorld race(render, character);
    int side = 0;
    for (auto _ : state) {
        // The player taps about ten times a second, as a real race has it.
        if (race.world.time().frameCount % 6 == 0) {
            if (side++ % 2)
                race.gc->OnClickButtonR();
            else
                race.gc->OnClickButtonL();
        }
        race.Frames(1);
    }
    state.SetLabel(render ? "rendered into 1280x720 off-screen" : "no rendering");
}

// 600 frames: ten seconds of the race, all of it still running.
BENCHMARK_CAPTURE(RaceFrame, WithoutRendering, false)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RaceFrame, Rendered1280x720, true)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RaceFrame, Rendered1280x720RecolouredPlayer, true, 8)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
