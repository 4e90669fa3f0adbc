// Cost of the preference stores at the profile's size (about fifty keys): opening and loading at
// start-up, and rewriting every key with one Save(). Save() waits for the disk (synchronous=FULL),
// so its figure is mostly the storage's flush time; run it on the disk the game will use.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/prefs/EncryptedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"

namespace {

constexpr int kKeys = 50;

class Folder {
  public:
    Folder() {
        char pattern[] = "/tmp/zipfoot-prefs-bench-XXXXXX";
        path_ = ::mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~Folder() {
        std::error_code ec;
        if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::unique_ptr<engine::Prefs> OpenStore(bool encrypted, const Folder& folder) {
    const std::string db = folder.path() + "/prefs.db";
    if (encrypted) return engine::OpenEncryptedPrefs(db, folder.path() + "/prefs.key");
    return engine::OpenSqlitePrefs(db);
}

// A profile-like mix: mostly ints, a few floats, list texts of a few hundred bytes.
void SetAll(engine::Prefs& prefs, int round) {
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = "Key" + std::to_string(i);
        switch (i % 5) {
            case 0:
                prefs.SetString(key, std::string(200 + i, static_cast<char>('a' + round % 26)));
                break;
            case 1:
                prefs.SetFloat(key, 9.58f + static_cast<float>(round));
                break;
            default:
                prefs.SetInt(key, round * 1000 + i);
        }
    }
}

void BM_OpenAndLoad(benchmark::State& state) {
    const bool encrypted = state.range(0) != 0;
    Folder folder;
    {
        auto prefs = OpenStore(encrypted, folder);
        SetAll(*prefs, 1);
        prefs->Save();
    }
    for (auto _ : state) {
        auto prefs = OpenStore(encrypted, folder);
        benchmark::DoNotOptimize(prefs->GetInt("Key2"));
    }
    state.SetLabel(encrypted ? "encrypted" : "plain");
}

void BM_SetAllAndSave(benchmark::State& state) {
    const bool encrypted = state.range(0) != 0;
    Folder folder;
    auto prefs = OpenStore(encrypted, folder);
    int round = 0;
    for (auto _ : state) {
        SetAll(*prefs, ++round);
        prefs->Save();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    state.SetLabel(encrypted ? "encrypted" : "plain");
}

BENCHMARK(BM_OpenAndLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetAllAndSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
