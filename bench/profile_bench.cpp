// A profile load from disk and a full save with flush (targets: under 5 ms each).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/Device.h"
#include "engine/World.h"
#include "engine/prefs/EncryptedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "game/profile/DataManager.h"

namespace {

std::string MakeDir() {
    char tmpl[] = "/tmp/zipfoot-bench-XXXXXX";
    return mkdtemp(tmpl);
}

void OpenStores(engine::World& w, const std::string& dir) {
    w.SetPrefs(engine::OpenSqlitePrefs(dir + "/settings.db"),
               engine::OpenEncryptedPrefs(dir + "/profile.db", dir + "/profile.key"));
    w.SetClock(std::make_unique<engine::FakeClock>(engine::TicksFromCivil({2024, 4, 1, 3, 0, 0})));
    w.SetDevice(std::make_unique<engine::FakeDeviceInfo>());
    w.log().SetEnabled(false);
}

DataManager* CreateProfile(engine::World& w) {
    engine::World::BuildScope scope(w);
    return w.CreateObject("DataManager")->AddComponent<DataManager>();
}

void BM_ProfileLoadFromDisk(benchmark::State& state) {
    std::string dir = MakeDir();
    {
        engine::World w;
        OpenStores(w, dir);
        CreateProfile(w);  // the first launch writes the whole profile
    }
    for (auto _ : state) {
        engine::World w;
        OpenStores(w, dir);  // opening reads every value from disk
        DataManager* d = CreateProfile(w);
        benchmark::DoNotOptimize(d->coin);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ProfileLoadFromDisk)->Unit(benchmark::kMillisecond);

void BM_ProfileFullSaveWithFlush(benchmark::State& state) {
    std::string dir = MakeDir();
    engine::World w;
    OpenStores(w, dir);
    DataManager* d = CreateProfile(w);
    int n = 0;
    for (auto _ : state) {
        d->coin = ++n;  // a real change each time, so every key is written
        d->SaveDataAll();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ProfileFullSaveWithFlush)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
