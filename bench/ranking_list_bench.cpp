// The ranking dialog's list with 100 rows: CPU time per frame while it scrolls, rendered into an
// off-screen 1280x720 surface and without rendering, and the time to fill the list from an
// answer (target: a frame well under 16.7 ms, so the list stays smooth at 60 frames a second).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/Device.h"
#include "engine/Http.h"
#include "engine/World.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/prefs/EncryptedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "game/GameScenes.h"
#include "game/app/AppManager.h"
#include "game/app/GameSettings.h"
#include "game/profile/DataManager.h"
#include "game/screens/TitleController.h"
#include "game/server/RankingDialogController.h"
#include "game/server/WebRequestData.h"

namespace {

// Builds one page of made-up answer rows. The three lists are filled in step, so an index names
// the same row in each.
WebRequestData HundredRows() {
    WebRequestData d;
    for (int i = 0; i < RankingDialogController::PageLimit; ++i) {
        d.list_userid.push_back(i + 1);
        // The division comes first and drops the remainder: i = 0 to 2 give 25000, i = 3 to 5 give
        // 24990.
        d.list_score.push_back(25000 - i / 3 * 10);  // ties of three
        // Rows 0, 4, 8 and so on get an empty name, so the list also has to cope with nameless
        // entries.
        d.list_username.push_back(i % 4 ? "Runner" + std::to_string(i + 1) : "");
    }
    return d;
}

// The platform is declared after the world it was initialised with, so it is destroyed first.
struct RankingWorld {
    std::string dir;
    engine::World world;
    engine::FakeClock* clock = nullptr;
    RankingDialogController* dlg = nullptr;
    engine::SdlPlatform platform;

    explicit RankingWorld(bool render) {
        char tmpl[] = "/tmp/zipfoot-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        world.log().SetSink([](std::string_view) {});
        world.SetPrefs(engine::OpenSqlitePrefs(dir + "/settings.db"),
                       engine::OpenEncryptedPrefs(dir + "/profile.db", dir + "/profile.key"));
        auto c = std::make_unique<engine::FakeClock>(engine::TicksFromCivil({2024, 4, 1, 3, 0, 0}));
        // The raw pointer is taken before the move hands ownership to the world; Frames() needs it
        // to advance the time.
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
        // 300 steps of 1/60 s; the title's controller must exist before it is looked up below.
        Frames(60 * 5);  // to the title
        DataManager::Instance->SetLastSelectedTimeRanking100orMe(0);
        world.FindObjectOfType<TitleController>()->OnClickLeaderBoard();
        Frames(60);
        dlg = world.FindObjectOfType<RankingDialogController>();
        Fill();
    }
    ~RankingWorld() { std::filesystem::remove_all(dir); }
    // Hands the rows straight to the dialog's callback, so no request is timed. The data is a
    // local that outlives both frames run here.
    void Fill() {
        WebRequestData d = HundredRows();
        dlg->CallbackGetRankList(&d);
        Frames(2);
    }
    // Clock and world move by the same step, so game time does not depend on how fast the machine
    // runs.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->Advance(1.0 / 60.0);
            world.RunFrame(1.0 / 60.0);
        }
    }
};

void ScrollFrame(benchmark::State& state, bool render) {
    RankingWorld rw(render);
    engine::ScrollRect* scroll = rw.dlg->rectScrollView;
    // Counts timed frames. It is already incremented when the direction is picked: frame 0 gives 1
    // / 60 = 0 and +4000, frame 60 gives 61 / 60 = 1 and -4000.
    int frame = 0;
    for (auto _ : state) {
        // A flick every second, down then up, so the content keeps moving.
        if (frame++ % 60 == 0) scroll->velocity = {0, (frame / 60) % 2 ? -4000.0f : 4000.0f};
        rw.Frames(1);
    }
    state.counters["rows"] = static_cast<double>(rw.dlg->listRankRowData.size());
    state.SetLabel(render ? "rendered into 1280x720 off-screen" : "no rendering");
}

void FillList(benchmark::State& state) {
    RankingWorld rw(false);
    // The constructor has filled the list once, so each pass times a refill plus its two frames.
    for (auto _ : state) rw.Fill();
    state.counters["rows"] = static_cast<double>(rw.dlg->listRankRowData.size());
}

// 600 frames are ten simulated seconds, thus ten flicks, five each way.
BENCHMARK_CAPTURE(ScrollFrame, WithoutRendering, false)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScrollFrame, Rendered1280x720, true)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FillList)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
