// The profile survives damage to its files: a lost or damaged plain store, a key that does not
// open the sealed store, a first run cut between its two saves, files that are not regular files.
// Every case runs on real files in a temporary folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "engine/Prefs.h"
#include "engine/prefs/EncryptedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "game/profile/DataManager.h"
#include "support/TestApp.h"

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {

// Two apps built on the same folder act as two launches of one install, which is how these tests
// relaunch.
TestAppOptions At(const std::string& dir) {
    TestAppOptions o;
    o.dataDir = dir;
    return o;
}

// What a player would miss first.
struct Progress {
    int coin = 0;
    float bestTime = 0;
    std::string trainingPoints;
    std::string ladder;
    // Compares all four members, the best time exactly, so a value has to come back from the store
    // without any rounding.
    bool operator==(const Progress&) const = default;
};

Progress Read(const DataManager& d) {
    return {d.coin, d.bestTime, d.trainingPoints, d.timeAttackClearData};
}

std::ostream& operator<<(std::ostream& o, const Progress& p) {
    return o << "coins " << p.coin << ", best " << p.bestTime << ", XP " << p.trainingPoints
             << ", ladder " << p.ladder;
}

// Plays a profile up to 2,400 coins, a best time, XP and two cleared levels.
Progress MakeProfile(const std::string& dir) {
    // The app is destroyed on return, after Read has copied the values out. Callers can therefore
    // damage the files without a live app still holding them.
    TestApp app(At(dir));
    app.Boot();
    DataManager& d = *DataManager::Instance;
    d.AddCoin(2400);
    d.SetBestTime(23.45f);
    d.AddTrainingPoints(0, 900);
    d.SetTimeAttackDataClear(0);
    d.SetTimeAttackDataClear(1);
    d.CountUpPlayCount();
    return Read(d);
}

std::string Slurp(const fs::path& p) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // next step. Truncation makes an empty string produce a file of length zero.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

// The files moved aside beside `name`, e.g. "profile.db.damaged-1766541600".
std::vector<fs::path> MovedAside(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        // Position 0 makes this a prefix test. The -wal and -shm files that SQLite keeps beside a
        // database are left out, so one moved store counts once.
        if (f.rfind(name + ".damaged-", 0) == 0 && f.find("-wal") == std::string::npos &&
            f.find("-shm") == std::string::npos)
            found.push_back(e.path());
    }
    return found;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& fragment) {
    for (const auto& l : lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// Runs `body` in a child process; its exit code, or -1 when it had not finished after `seconds`
// (the child is then killed). A start that blocks fails the test instead of hanging it.
int InChild(const std::function<int()>& body, double seconds) {
    const pid_t pid = fork();
    // -2 keeps a failed fork apart from -1, the timeout.
    if (pid < 0) return -2;
    // _exit leaves without running the exit handlers and static destructors copied from the
    // parent. Test failures recorded in the child never reach the parent, so the body has to
    // report through its exit code, of which only the low 8 bits arrive.
    if (pid == 0) _exit(body());
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs, and the loop goes on. A normal exit gives
        // its own code; death by a signal gives 128 plus its number, so SIGKILL (9) reads as 137.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    // Collects the killed child so that no zombie remains. The wait is short, because SIGKILL
    // cannot be caught or ignored.
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace

TEST(ProfileRecovery, ALostOrDamagedPlainStoreKeepsTheSealedProfile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> damage;
    };
    const Case cases[] = {
        {"missing", [](const fs::path& d) { fs::remove(d / "settings.db"); }},
        {"empty", [](const fs::path& d) { Write(d / "settings.db", ""); }},
        {"random bytes", [](const fs::path& d) { Write(d / "settings.db", RandomBytes(8192, 3)); }},
        {"a damaged page",
         [](const fs::path& d) {
             std::string bytes = Slurp(d / "settings.db");
             ASSERT_GE(bytes.size(), 8192u);
             // Overwrites bytes 4096 to 8191 and leaves the first 4096, which hold SQLite's
             // header. The file still looks like a database at its start, so the damage shows only
             // further in.
             std::fill(bytes.begin() + 4096, bytes.begin() + 8192, '\xa5');
             Write(d / "settings.db", bytes);
         }},
        {"a folder",
         [](const fs::path& d) {
             // The file has to go first, as a folder cannot be created over an existing file.
             fs::remove(d / "settings.db");
             fs::create_directory(d / "settings.db");
         }},
        {"swapped with profile.db",
         [](const fs::path& d) {
             // The third name is needed because a rename replaces its target: a direct swap would
             // lose one of the stores.
             fs::rename(d / "settings.db", d / "tmp");
             fs::rename(d / "profile.db", d / "settings.db");
             fs::rename(d / "tmp", d / "profile.db");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Progress made = MakeProfile(dir.path());
        c.damage(dir.dir());
        {
            // The inner scope closes this launch before the next one opens the same files.
            TestApp app(At(dir.path()));
            app.Boot();
            EXPECT_EQ(Read(*DataManager::Instance), made);
            EXPECT_FALSE(app.LogContains("New Data"));
            EXPECT_FALSE(app.warnings.empty()) << "the recovery is told";
        }
        TestApp again(At(dir.path()));
        again.Boot();
        EXPECT_EQ(Read(*DataManager::Instance), made);
        // The first launch must warn and the second must not, which shows that the recovery left
        // files that open normally rather than being repeated at every start.
        EXPECT_TRUE(again.warnings.empty()) << Joined(again.warnings);
    }
}

TEST(ProfileRecovery, AKeyThatOpensNothingMovesAsideWithItsStoreAndTheRightKeyRecoversIt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& key)> spoil;
        // Part of the warning expected for this case. The first case has a key of the right
        // length, so only trying it on the store can show that it is wrong.
        const char* told;
    };
    const Case cases[] = {
        {"another install's key", [](const fs::path& k) { Write(k, RandomBytes(32, 9)); },
         "opens none of the"},
        {"no key", [](const fs::path& k) { fs::remove(k); }, "missing"},
        {"33 bytes", [](const fs::path& k) { Write(k, Slurp(k) + "x"); }, "33 bytes instead of 32"},
        {"a folder",
         [](const fs::path& k) {
             fs::remove(k);
             fs::create_directory(k);
         },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path key = dir.dir() / "profile.key";
        const Progress made = MakeProfile(dir.path());
        // Read before the key is spoiled, since the second half of the test needs the original
        // bytes.
        const std::string rightKey = Slurp(key);
        c.spoil(key);
        {
            TestApp app(At(dir.path()));
            app.Boot();
            EXPECT_EQ(DataManager::Instance->coin, 0) << "a new profile, under a new key";
            EXPECT_TRUE(AnyContains(app.warnings, c.told)) << Joined(app.warnings);
            EXPECT_TRUE(AnyContains(app.warnings, "moved aside to") ||
                        AnyContains(app.warnings, "moved to"))
                << Joined(app.warnings);
            // If these 5 coins reached the old store, the comparison with the 2,400 made at the
            // start would fail at the end.
            DataManager::Instance->AddCoin(5);  // new saves go to the new store only
        }
        const auto moved = MovedAside(dir.dir(), "profile.db");
        // An ASSERT, because the first entry is used just below. More than one would leave it
        // unclear which file holds the profile.
        ASSERT_EQ(moved.size(), 1u);
        // What follows "profile.db" in the moved name. The key is put back under the same ending,
        // so that key and store make a pair.
        const std::string suffix =
            moved[0].filename().string().substr(std::string("profile.db").size());
        // The right key put back beside the moved file, and the pair put back in place.
        fs::remove_all(key.string() + suffix);
        Write(key.string() + suffix, rightKey);
        // A newly written file gets its permissions from the umask, so the key is set to owner
        // read and write explicitly.
        fs::permissions(key.string() + suffix, fs::perms::owner_read | fs::perms::owner_write);
        // The new store and its key both go, so the old pair comes back together; a store beside
        // the other's key would not open.
        fs::remove(dir.dir() / "profile.db");
        fs::remove(key);
        fs::rename(moved[0], dir.dir() / "profile.db");
        fs::rename(key.string() + suffix, key);
        TestApp app(At(dir.path()));
        app.Boot();
        EXPECT_EQ(Read(*DataManager::Instance), made);
        EXPECT_TRUE(app.warnings.empty()) << Joined(app.warnings);
    }
}

TEST(ProfileRecovery, AFirstRunKilledBetweenItsTwoSavesIsFinishedAtTheNextLaunch) {
    // Dies at a store's first flush, whichever of the two saves comes second.
    struct KillAtSave : engine::Prefs {
        // The real store. Everything except Save is passed on to it, so the app behaves normally
        // up to the moment it dies.
        std::unique_ptr<engine::Prefs> inner;
        int GetInt(std::string_view k, int d) const override { return inner->GetInt(k, d); }
        float GetFloat(std::string_view k, float d) const override { return inner->GetFloat(k, d); }
        std::string GetString(std::string_view k, std::string_view d) const override {
            return inner->GetString(k, d);
        }
        bool HasKey(std::string_view k) const override { return inner->HasKey(k); }
        void SetInt(std::string_view k, int v) override { inner->SetInt(k, v); }
        void SetFloat(std::string_view k, float v) override { inner->SetFloat(k, v); }
        void SetString(std::string_view k, std::string_view v) override { inner->SetString(k, v); }
        void DeleteKey(std::string_view k) override { inner->DeleteKey(k); }
        // Ends the process at once, before the inner store is saved and with no destructor run,
        // much like a power cut between the two saves.
        void Save() override { raise(SIGKILL); }
    };
    for (const bool killAtPlain : {true, false}) {
        SCOPED_TRACE(killAtPlain ? "killed at the plain save" : "killed at the sealed save");
        TempDir dir;
        const int code = InChild(
            [&] {
                TestApp app(At(dir.path()));
                std::unique_ptr<engine::Prefs> plain =
                    engine::OpenSqlitePrefs(dir.path() + "/settings.db");
                std::unique_ptr<engine::Prefs> secure = engine::OpenEncryptedPrefs(
                    dir.path() + "/profile.db", dir.path() + "/profile.key");
                auto killer = std::make_unique<KillAtSave>();
                // Moves the chosen store into the wrapper and leaves its own pointer empty; the
                // branch below then puts the wrapper into that same slot. The order matters, as
                // filling the slot first would destroy the real store.
                killer->inner = std::move(killAtPlain ? plain : secure);
                if (killAtPlain)
                    plain = std::move(killer);
                else
                    secure = std::move(killer);
                // Has to come before Boot, so that the saves of the first run go through the
                // wrapper.
                app.world.SetPrefs(std::move(plain), std::move(secure));
                app.Boot();
                // Reached only if the wrapped store was never saved. The parent then sees 0
                // instead of 137 and the test fails.
                return 0;
            },
            30);
        ASSERT_EQ(code, 128 + SIGKILL);
        {
            TestApp app(At(dir.path()));
            app.Boot();
            const DataManager& d = *DataManager::Instance;
            EXPECT_TRUE(d.useGoSupportSetting) << "the first save's value, not the missing key's";
            EXPECT_EQ(d.buttonType, 1);
            EXPECT_EQ(d.charaLockData, DataManager::kNewCharaLockData);
        }
        TestApp again(At(dir.path()));
        again.Boot();
        EXPECT_TRUE(DataManager::Instance->useGoSupportSetting);
        EXPECT_EQ(DataManager::Instance->buttonType, 1);
        EXPECT_TRUE(again.warnings.empty()) << Joined(again.warnings);
    }
}

TEST(ProfileRecovery, AMarkerOverAnEmptySealedStoreIsFinishedAndKeepsThePlainSettings) {
    // What a first run cut short used to leave: the marker set and no sealed value.
    TempDir dir;
    {
        auto plain = engine::OpenSqlitePrefs(dir.path() + "/settings.db");
        // Only the plain store is written here, and it is closed at the end of the block, before
        // the app opens the folder.
        plain->SetInt(DataManager::KeyDataSaved, 1);
        plain->SetInt(DataManager::KeySEOff, 1);
        plain->SetInt(DataManager::KeyPlayCount, 7);
        plain->Save();
    }
    {
        TestApp app(At(dir.path()));
        app.Boot();
        const DataManager& d = *DataManager::Instance;
        EXPECT_TRUE(d.useGoSupportSetting) << "the first save's values, not the missing-key ones";
        EXPECT_EQ(d.buttonType, 1);
        // The two plain values set above, 1 and 7, must survive while the sealed half is written
        // anew.
        EXPECT_EQ(d.seOff, 1);
        EXPECT_EQ(d.playCount, 7);
        EXPECT_TRUE(AnyContains(app.warnings, "writing a new profile")) << Joined(app.warnings);
    }
    TestApp again(At(dir.path()));
    again.Boot();
    EXPECT_TRUE(DataManager::Instance->useGoSupportSetting) << "written this time";
    // Asks the store itself for the key, since a plain read could hide a missing value behind its
    // default.
    EXPECT_TRUE(again.world.securePrefs().HasKey(DataManager::KeyUseGoSupport));
    EXPECT_TRUE(again.warnings.empty()) << Joined(again.warnings);
}

TEST(ProfileRecovery, AFifoInPlaceOfAnyFileDoesNotHangTheStart) {
    for (const char* name : {"profile.key", "profile.db", "settings.db", "profile.db-wal"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const Progress made = MakeProfile(dir.path());
        const fs::path p = dir.dir() / name;
        // Removing a file that is not there is no error, which matters for the -wal file. The name
        // must be free, because mkfifo fails on an existing one.
        fs::remove(p);
        ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
        // With either of these two replaced, the sealed profile cannot be read in place, so only
        // the warning is required. For the other two names the progress must be intact as well.
        const bool keyOrStore =
            std::string(name) == "profile.key" || std::string(name) == "profile.db";
        // Opening a FIFO for reading normally blocks until a writer appears, so the launch runs in
        // a child that can be stopped after 30 seconds.
        const int code = InChild(
            [&] {
                TestApp app(At(dir.path()));
                app.Boot();
                const bool told = AnyContains(app.warnings, "not a regular file");
                const bool kept = Read(*DataManager::Instance) == made;
                // Without its key or its file the sealed profile is set aside, not overwritten.
                return told && (keyOrStore || kept) ? 0 : 1;
            },
            30);
        EXPECT_EQ(code, 0) << (code == -1 ? "the start hung" : "wrong outcome");
        EXPECT_FALSE(fs::is_fifo(p)) << "moved aside";
    }
}

// The baseline for the tests above: their checks on warnings mean something only if an undamaged
// profile relaunches without one.
TEST(ProfileRecovery, AHealthyRelaunchRaisesNoAlarm) {
    TempDir dir;
    MakeProfile(dir.path());
    TestApp app(At(dir.path()));
    app.Boot();
    EXPECT_TRUE(app.warnings.empty()) << Joined(app.warnings);
    EXPECT_FALSE(app.LogContains("unreadable"));
    EXPECT_EQ(DataManager::Instance->discountFlagStr, DataManager::kNewDiscount);
}
