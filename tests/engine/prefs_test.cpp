// The two preference stores against real files: one fresh folder under /tmp per test.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <future>

#include "engine/prefs/EncryptedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Prefs;
using engine::PrefsLogSink;
using testing_support::TempDir;

// --- files -------------------------------------------------------------------------------------

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string. DatabaseBytes() relies on this for
    // journals that do not exist.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the content but keeps the mode of a file that already exists. A new file gets its mode
// from the umask, which is why tests that plant a key file follow up with chmod. Failures are not
// reported.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type. A failed
    // stat gives 0, the same answer as a file with mode 0000.
    return st.st_mode & 07777;
}

// Files in `dir` named "<base>.damaged-<digits>" plus `suffix` (nothing more).
std::vector<std::string> DamagedCopies(const std::string& dir, const std::string& base,
                                       const std::string& suffix = "") {
    std::vector<std::string> found;
    const std::string prefix = base + ".damaged-";
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // At least one character must stand between prefix and suffix. The length test also keeps
        // the subtraction for the middle part below from wrapping around.
        if (name.rfind(prefix, 0) != 0 || name.size() <= prefix.size() + suffix.size()) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        const std::string middle =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // With an empty suffix this drops the journals: "prefs.db.damaged-17-wal" has the middle
        // "17-wal", and the hyphen rules it out. Dots are let through along with digits.
        if (middle.find_first_not_of("0123456789.") != std::string::npos) continue;
        found.push_back(entry.path().string());
    }
    return found;
}

// --- direct SQLite access, to inspect and damage the files ------------------------------------

class Sql {
  public:
    // sqlite3_open creates a missing file, which the tests that build a database from nothing
    // depend on.
    explicit Sql(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~Sql() { sqlite3_close(db_); }
    // A copy would close the same connection a second time.
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before being freed and before the
            // throw.
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + text);
        }
    }
    // Every row of a query, columns as text joined by '|'.
    std::vector<std::string> Rows(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        std::vector<std::string> rows;
        // Any result other than a row ends the loop, so an error halfway through looks like the
        // end of the rows.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i) row += '|';
                const auto* text = sqlite3_column_text(stmt, i);
                // SQLite converts numbers to text here, and an SQL NULL shows up as the word NULL.
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            rows.push_back(row);
        }
        // An unfinished statement would keep sqlite3_close from closing the connection.
        sqlite3_finalize(stmt);
        return rows;
    }
    std::string Blob(const std::string& key) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        std::string out;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
            // SQLite returns a null pointer for an empty blob, hence the check. A missing row and
            // an empty value both give an empty string.
            out.assign(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // Binds the bytes as a blob whatever type the value had before. It only updates: a key without
    // a row changes nothing and still counts as success.
    void SetBlob(const std::string& key, const std::string& bytes) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, "UPDATE prefs SET value = ? WHERE key = ?", -1, &stmt, nullptr);
        sqlite3_bind_blob(stmt, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw std::runtime_error("cannot update " + key);
    }

  private:
    sqlite3* db_ = nullptr;
};

// --- child processes ---------------------------------------------------------------------------

// Runs `body` in a forked child and returns its wait status. Failed expectations inside the child
// are printed there and turn into exit status 1.
int RunInChild(const std::function<void()>& body) {
    // Output still in the buffer would be copied by fork and printed by both processes.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A failed ASSERT in the body only returns from the body, so HasFailure() below is what
        // turns it into an exit status. The child leaves through _exit, which skips the exit
        // handlers and static destructors it shares with the parent.
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

bool ExitedCleanly(int status) {
    // The exit code means something only if the process exited by itself, so a child killed by a
    // signal fails the first half.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --- the stores --------------------------------------------------------------------------------

enum class Kind { Plain, Encrypted };

// The name becomes the last part of the test name, where GoogleTest accepts no spaces or
// punctuation.
std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
    return info.param == Kind::Plain ? "Plain" : "Encrypted";
}

using Value = std::variant<int, float, std::string>;

// The alternative held by value decides which setter and getter are used.
struct Sample {
    std::string key;
    Value value;
};

// The edge values of each type plus awkward keys: empty, Japanese, and with spaces and quotes. The
// keys are all different, so storing the whole list overwrites nothing. The string with a NUL
// inside is built with its length, 6 + 1 + 5 = 12, because the plain constructor would stop at the
// NUL.
std::vector<Sample> Samples() {
    return {
        {"zero", 0},
        {"one", 1},
        {"minusOne", -1},
        {"intMax", std::numeric_limits<int>::max()},
        {"intMin", std::numeric_limits<int>::min()},
        {"tenth", 0.1f},
        {"negativeZero", -0.0f},
        {"smallestDenormal", std::numeric_limits<float>::denorm_min()},
        {"floatMax", std::numeric_limits<float>::max()},
        {"minusFloatMin", -std::numeric_limits<float>::min()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"minusInfinity", -std::numeric_limits<float>::infinity()},
        {"notANumber", std::numeric_limits<float>::quiet_NaN()},
        {"empty", std::string()},
        {"ascii", std::string("hello, runner")},
        {"japanese", std::string("こんにちは、世界！走れ ★① 漢字カナ")},
        {"embeddedNul", std::string("before\0after", 12)},
        {"quotes", std::string("'; DROP TABLE prefs; --\"")},
        {"long", std::string(100000, 'q')},
        {"日本語のキー", 7},
        {"", std::string("the empty key")},
        {"with space and 'quote'", 3.5f},
    };
}

void SetSample(Prefs& prefs, const Sample& s) {
    if (const int* i = std::get_if<int>(&s.value))
        prefs.SetInt(s.key, *i);
    else if (const float* f = std::get_if<float>(&s.value))
        prefs.SetFloat(s.key, *f);
    else
        prefs.SetString(s.key, std::get<std::string>(s.value));
}

// Each read passes a fallback unlike the expected value, so a store that has lost the key cannot
// pass by returning the default.
void ExpectSample(const Prefs& prefs, const Sample& s) {
    SCOPED_TRACE("key \"" + s.key + "\"");
    EXPECT_TRUE(prefs.HasKey(s.key));
    if (const int* i = std::get_if<int>(&s.value)) {
        // The fallback moves to 54321 if the sample itself happens to be 12345.
        const int fallback = *i == 12345 ? 54321 : 12345;
        EXPECT_EQ(prefs.GetInt(s.key, fallback), *i);
    } else if (const float* f = std::get_if<float>(&s.value)) {
        const float got = prefs.GetFloat(s.key, 12345.0f);
        // NaN never equals itself, so only its being NaN is checked, not its bits.
        if (std::isnan(*f)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            // Bit for bit: the sign of zero and denormals must survive.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(*f))
                << got << " vs " << *f;
        }
    } else {
        const std::string& text = std::get<std::string>(s.value);
        EXPECT_EQ(prefs.GetString(s.key, "\x01unset"), text);
    }
}

// What a store logs, for the fixtures below.
class LogCapture {
  protected:
    PrefsLogSink Sink() {
        // The sink keeps a pointer to the fixture, so a store holding it must not outlive the
        // test.
        return [this](const std::string& line) { log_.push_back(line); };
    }
    // Log lines containing `text`.
    int LogCount(const std::string& text) const {
        int n = 0;
        // Counts lines, not occurrences: a line that has the text twice adds one.
        for (const auto& line : log_) n += line.find(text) != std::string::npos;
        return n;
    }
    std::string LogText() const {
        std::string all;
        for (const auto& line : log_) all += line + "\n";
        return all;
    }

    // A forked child appends to its own copy, so the parent never sees those lines. Checks on a
    // child's log have to run in the child.
    std::vector<std::string> log_;
};

// Runs every test against both stores through the common Prefs interface. The database folder and
// the key folder are separate and neither is created here, so the first Open() has to make them.
class PrefsStoreTest : public ::testing::TestWithParam<Kind>, protected LogCapture {
  protected:
    std::string folder() const { return dir_.path() + "/profile"; }
    std::string dbPath() const { return folder() + "/prefs.db"; }
    std::string keyPath() const { return dir_.path() + "/secret/prefs.key"; }

    std::unique_ptr<Prefs> Open() { return Open(Sink()); }
    std::unique_ptr<Prefs> Open(PrefsLogSink sink) {
        // The plain store has no key file, so keyPath() matters only to the encrypted kind.
        if (GetParam() == Kind::Plain) return engine::OpenSqlitePrefs(dbPath(), std::move(sink));
        return engine::OpenEncryptedPrefs(dbPath(), keyPath(), std::move(sink));
    }

    TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Both, PrefsStoreTest, ::testing::Values(Kind::Plain, Kind::Encrypted),
                         KindName);

// --- values ------------------------------------------------------------------------------------

TEST_P(PrefsStoreTest, ValuesReadBackAtOnceAndAfterReopening) {
    {
        auto prefs = Open();
        for (const auto& s : Samples()) SetSample(*prefs, s);
        for (const auto& s : Samples()) ExpectSample(*prefs, s);  // visible before any Save
        prefs->Save();
        for (const auto& s : Samples()) ExpectSample(*prefs, s);
    }
    auto reopened = Open();
    for (const auto& s : Samples()) ExpectSample(*reopened, s);
    // Also rules out complaints about odd but valid samples such as NaN or the empty key.
    EXPECT_TRUE(log_.empty()) << LogText();
}

TEST_P(PrefsStoreTest, MissingKeysGiveTheDefault) {
    auto prefs = Open();
    EXPECT_FALSE(prefs->HasKey("absent"));
    EXPECT_EQ(prefs->GetInt("absent"), 0);
    EXPECT_EQ(prefs->GetInt("absent", -7), -7);
    EXPECT_EQ(prefs->GetFloat("absent"), 0.0f);
    EXPECT_EQ(prefs->GetFloat("absent", 2.5f), 2.5f);
    EXPECT_EQ(prefs->GetString("absent"), "");
    EXPECT_EQ(prefs->GetString("absent", "既定"), "既定");
    // A first run has nothing to complain about.
    EXPECT_TRUE(log_.empty()) << LogText();
}

TEST_P(PrefsStoreTest, GettersAnswerOnlyForTheirOwnType) {
    struct Case {
        const char* key;
        Value stored;
    };
    const Case cases[] = {{"anInt", 5}, {"aFloat", 1.5f}, {"aText", std::string("12")}};
    // Run on the live store and again on a reopened one. Each key must answer its own getter and
    // give the fallback for the other two, so the text "12" is not parsed as a number.
    auto check = [&](const Prefs& prefs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_TRUE(prefs.HasKey(c.key));
            const bool isInt = std::holds_alternative<int>(c.stored);
            const bool isFloat = std::holds_alternative<float>(c.stored);
            EXPECT_EQ(prefs.GetInt(c.key, -99), isInt ? 5 : -99);
            EXPECT_EQ(prefs.GetFloat(c.key, -9.5f), isFloat ? 1.5f : -9.5f);
            EXPECT_EQ(prefs.GetString(c.key, "fallback"), isInt || isFloat ? "fallback" : "12");
        }
    };
    {
        auto prefs = Open();
        for (const Case& c : cases) SetSample(*prefs, {c.key, c.stored});
        check(*prefs);
        prefs->Save();
    }
    auto prefs = Open();
    check(*prefs);  // the type survives the file

    // Setting another type replaces the value and its type.
    prefs->SetString("anInt", "now text");
    EXPECT_EQ(prefs->GetInt("anInt", -1), -1);
    prefs->Save();
    // The first store is still open here, so the new one can only get the text from the files.
    EXPECT_EQ(Open()->GetString("anInt"), "now text");
}

TEST_P(PrefsStoreTest, DeleteKeyTakesEffectAtOnceAndOnDiskAtSave) {
    {
        auto prefs = Open();
        prefs->SetInt("gone", 1);
        prefs->SetString("kept", "stay");
        prefs->Save();
        // No Save() follows in this block, so the deletion lasts only as long as this store
        // object.
        prefs->DeleteKey("gone");
        EXPECT_FALSE(prefs->HasKey("gone"));
        EXPECT_EQ(prefs->GetInt("gone", 42), 42);
        prefs->DeleteKey("never there");  // harmless
    }
    {
        // The delete was not saved, so it did not happen.
        auto prefs = Open();
        EXPECT_EQ(prefs->GetInt("gone"), 1);
        prefs->DeleteKey("gone");
        prefs->Save();
    }
    {
        auto prefs = Open();
        EXPECT_FALSE(prefs->HasKey("gone"));
        EXPECT_EQ(prefs->GetString("kept"), "stay");
        // Deleted and set again before a save: the value wins.
        prefs->DeleteKey("kept");
        prefs->SetString("kept", "back");
        prefs->Save();
    }
    EXPECT_EQ(Open()->GetString("kept"), "back");
}

TEST_P(PrefsStoreTest, ClosingWithoutSaveDropsChanges) {
    {
        auto prefs = Open();
        prefs->SetInt("saved", 1);
        prefs->Save();
        // Overwrites a saved value and then adds a new key, so both kinds of unsaved change are
        // covered.
        prefs->SetInt("saved", 2);
        prefs->SetInt("unsaved", 3);
    }
    auto prefs = Open();
    EXPECT_EQ(prefs->GetInt("saved"), 1);
    EXPECT_FALSE(prefs->HasKey("unsaved"));
}

// --- durability --------------------------------------------------------------------------------

TEST_P(PrefsStoreTest, SavedValuesSurviveSigkillAndUnsavedOnesDoNot) {
    // The child opens the store itself, so no SQLite connection is carried across the fork.
    // SIGKILL cannot be caught, so no destructor or exit handler gets a chance to flush anything.
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto prefs = Open();
        // Twenty saves in a row, so the parent must find the last one, 20, and not just any
        // earlier commit.
        for (int i = 1; i <= 20; ++i) {
            prefs->SetInt("counter", i);
            prefs->Save();
        }
        prefs->SetString("name", "走者");
        prefs->SetFloat("best", 9.58f);
        prefs->SetInt("doomed", 5);
        prefs->Save();
        // After the last flush: none of this may reach the next process.
        prefs->SetInt("counter", 999);
        prefs->SetInt("unflushed", 1);
        prefs->DeleteKey("name");
        // Changes the type as well as the value; the parent must still find the float.
        prefs->SetString("best", "changed");
        ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // If raise() had returned, the child would have left with status 3 and failed this check.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    auto prefs = Open();
    EXPECT_EQ(prefs->GetInt("counter"), 20);
    EXPECT_EQ(prefs->GetString("name"), "走者");
    EXPECT_EQ(prefs->GetFloat("best"), 9.58f);
    EXPECT_EQ(prefs->GetInt("doomed"), 5);
    EXPECT_FALSE(prefs->HasKey("unflushed"));
    EXPECT_TRUE(log_.empty()) << LogText();
}

TEST_P(PrefsStoreTest, UsesTheWriteAheadLog) {
    auto prefs = Open();
    prefs->SetInt("x", 1);
    prefs->Save();
    // Checked while the store is open, because SQLite normally removes the log when the last
    // connection closes.
    EXPECT_TRUE(Exists(dbPath() + "-wal"));
    Sql sql(dbPath());
    EXPECT_EQ(sql.Rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

// A failed Save (here: the file may not grow, as on a full disk) commits nothing, keeps every
// change in memory, and a later Save writes them.
TEST_P(PrefsStoreTest, FailedSaveCommitsNothingAndKeepsChangesForTheNextSave) {
    const std::string big(256 * 1024, 'x');
    // Goes through one failed save and, if retry is set, a second attempt without the limit. It
    // has to run in a child process, since the file size limit and the ignored signal apply to a
    // whole process.
    auto run = [&](bool retry) {
        std::vector<std::string> lines;
        auto prefs = Open([&](const std::string& line) { lines.push_back(line); });
        prefs->SetInt("base", 1);
        prefs->Save();
        struct stat wal;
        // The log's size after the first save is the base for the limit below.
        ASSERT_EQ(::stat((dbPath() + "-wal").c_str(), &wal), 0);
        ASSERT_TRUE(lines.empty());

        prefs->SetString("big", big);
        prefs->SetInt("small", 2);
        prefs->DeleteKey("base");
        rlimit saved;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Copies the hard limit unchanged and lowers only the soft one. An ordinary process cannot
        // raise a hard limit again, and the old value has to come back further down.
        rlimit tight = saved;
        // Room for a small change but not for the big one: a save that is not one transaction
        // would leave part of its changes behind.
        tight.rlim_cur = static_cast<rlim_t>(wal.st_size) + 64 * 1024;
        ::signal(SIGXFSZ, SIG_IGN);
        // The signal is ignored before the limit takes effect. A write past the limit would
        // otherwise kill the child instead of failing with an error the store can handle. The 256
        // KiB string cannot fit in the 64 KiB that are left.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        prefs->Save();
        // The limit is lifted before the checks, so the retry has room to write.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

        EXPECT_FALSE(lines.empty()) << "a failed save is reported";
        EXPECT_EQ(prefs->GetString("big"), big);
        EXPECT_EQ(prefs->GetInt("small"), 2);
        EXPECT_FALSE(prefs->HasKey("base"));
        if (!retry) return;  // the child ends without closing, like a crash

        lines.clear();
        prefs->Save();
        // lines.front() is evaluated only when the expectation fails, which means there is a line
        // to show.
        EXPECT_TRUE(lines.empty()) << lines.front();
    };

    // After the first child only the first save may be visible: "base" is there, "big" and "small"
    // are not, and the deletion did not happen either.
    ASSERT_TRUE(ExitedCleanly(RunInChild([&] { run(false); })));
    {
        auto prefs = Open();
        EXPECT_EQ(prefs->GetInt("base"), 1);
        EXPECT_FALSE(prefs->HasKey("big"));
        EXPECT_FALSE(prefs->HasKey("small"));
    }
    // The second child repeats the failure and then saves again, so this time all three changes
    // must have arrived together.
    ASSERT_TRUE(ExitedCleanly(RunInChild([&] { run(true); })));
    auto prefs = Open();
    EXPECT_FALSE(prefs->HasKey("base"));
    EXPECT_EQ(prefs->GetString("big"), big);
    EXPECT_EQ(prefs->GetInt("small"), 2);
}

// Root ignores permissions, so there the check runs in a child that has become "nobody".
void RunWithoutRoot(const TempDir& dir, const std::function<void()>& body) {
    // An ordinary user is already bound by permissions, so the body runs in this process.
    if (::geteuid() != 0) return body();
    constexpr uid_t kNobody = 65534;
    // The files go to the new user so that it can still work in them. The iterator does not visit
    // the top folder, which gets its own chown below.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    const int status = RunInChild([&] {
        // Groups and group id go first, because once the user id is given up the process may no
        // longer change them. Exit status 77 tells the parent that the switch failed, as opposed
        // to a failed check.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(77);
        body();
    });
    // The skip returns only from this helper. The calling test carries on, so the call should be
    // the last thing it does.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root";
    EXPECT_TRUE(ExitedCleanly(status)) << status;
}

TEST_P(PrefsStoreTest, ReadOnlyFolderKeepsValuesReadableAndChangesInMemory) {
    RunWithoutRoot(dir_, [&] {
        {
            auto prefs = Open();
            prefs->SetInt("saved", 1);
            prefs->Save();
        }
        // 0500 allows listing and reading but no new files, so SQLite cannot create its journals
        // here.
        ASSERT_EQ(::chmod(folder().c_str(), 0500), 0);

        // Opened while the folder is read-only: what was saved still reads.
        auto prefs = Open();
        EXPECT_EQ(prefs->GetInt("saved"), 1);
        prefs->SetInt("later", 2);
        prefs->SetInt("saved", 3);
        // Opening may already have logged something about the folder; clearing makes the check
        // below count only the save.
        log_.clear();
        prefs->Save();
        EXPECT_FALSE(log_.empty()) << "the failed save is reported";
        EXPECT_EQ(prefs->GetInt("later"), 2);
        EXPECT_EQ(prefs->GetInt("saved"), 3);

        // Writable again: the next Save writes the changes kept in memory.
        ASSERT_EQ(::chmod(folder().c_str(), 0700), 0);
        prefs->Save();
        // Closed first, so the values read next come from disk and not from the store that kept
        // them in memory.
        prefs.reset();
        auto reopened = Open();
        EXPECT_EQ(reopened->GetInt("later"), 2);
        EXPECT_EQ(reopened->GetInt("saved"), 3);

        // The folder turning read-only under an open store: nothing throws, nothing is lost.
        ASSERT_EQ(::chmod(folder().c_str(), 0500), 0);
        reopened->SetString("during", "read-only");
        reopened->Save();
        EXPECT_EQ(reopened->GetString("during"), "read-only");
        EXPECT_EQ(reopened->GetInt("saved"), 3);
    });
}

TEST_P(PrefsStoreTest, AFolderThatCannotBeMadeKeepsChangesUntilItCan) {
    // A plain file stands where the folder should be, so nothing can be created there.
    WriteFile(folder(), "in the way");
    // With the key's folder in place, only the database folder is blocked for the encrypted store.
    ASSERT_EQ(::mkdir((dir_.path() + "/secret").c_str(), 0700), 0);
    std::unique_ptr<Prefs> prefs;
    ASSERT_NO_THROW(prefs = Open());
    EXPECT_EQ(prefs->GetInt("coins", -1), -1);
    prefs->SetInt("coins", 120);
    log_.clear();
    ASSERT_NO_THROW(prefs->Save());
    EXPECT_FALSE(log_.empty()) << "the failed save is reported";
    EXPECT_EQ(prefs->GetInt("coins"), 120);

    // Removes the obstacle while the store is still open. The next Save() has to create the folder
    // and the database itself, because nothing reopens the store.
    ASSERT_EQ(::unlink(folder().c_str()), 0);
    log_.clear();
    prefs->Save();
    EXPECT_TRUE(log_.empty()) << LogText();
    prefs->SetInt("coins", 130);  // the store goes on working normally
    prefs->Save();
    prefs.reset();
    EXPECT_EQ(Open()->GetInt("coins"), 130);
}

TEST_P(PrefsStoreTest, CreatesMissingParentFoldersOwnerOnly) {
    ASSERT_FALSE(Exists(folder()));
    // Nothing was set, so the folders must appear even without a value to write.
    Open()->Save();
    EXPECT_EQ(ModeOf(folder()), 0700u);
    if (GetParam() == Kind::Encrypted) {
        EXPECT_EQ(ModeOf(dir_.path() + "/secret"), 0700u);
    }
}

// --- damaged files -----------------------------------------------------------------------------

struct Damage {
    // One way of spoiling a database. make gets the path of a file in a folder that already
    // exists. With junkJournal set, the test also puts a false -wal file beside it, which must
    // move along with the database.
    const char* name;
    std::function<void(const std::string& db)> make;
    bool junkJournal;
};

// Builds a valid store of 300 rows and then overwrites bytes 4096 to 8191, the second page at
// SQLite's default page size of 4096. The first page with header and schema stays whole, so the
// file still opens and the damage shows only when its content is checked.
void CorruptPageTwo(const std::string& db) {
    {
        Sql sql(db);
        sql.Exec("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)");
        // One transaction for all rows saves a separate commit for each insert.
        sql.Exec("BEGIN");
        for (int i = 0; i < 300; ++i)
            sql.Exec("INSERT INTO prefs VALUES ('k" + std::to_string(i) + "', 'string', '" +
                     std::string(100, 'v') + "')");
        sql.Exec("COMMIT");
    }
    std::string bytes = ReadFile(db);
    // Makes sure a full second page exists before it is overwritten; the connection above is
    // closed by now, so the file is complete.
    ASSERT_GT(bytes.size(), 8192u);
    for (std::size_t i = 4096; i < 8192; ++i) bytes[i] = static_cast<char>(0xA5);
    WriteFile(db, bytes);
}

// Besides plain junk, this has two valid SQLite files that are not a preference store: one without
// a prefs table and one whose prefs table has other columns. Both must be set aside like a broken
// file, not extended or changed.
std::vector<Damage> Damages() {
    return {
        {"NotADatabase",
         [](const std::string& db) {
             std::string junk;
             for (int i = 0; i < 500; ++i) junk += "this is not a database " + std::to_string(i);
             WriteFile(db, junk);
         },
         false},
        {"NotADatabaseWithJournal",
         [](const std::string& db) { WriteFile(db, std::string(8192, '\x7f')); }, true},
        {"OtherTablesOnly",
         [](const std::string& db) {
             Sql sql(db);
             sql.Exec("CREATE TABLE scores (who TEXT, points INTEGER)");
             sql.Exec("INSERT INTO scores VALUES ('a', 1)");
         },
         false},
        {"PrefsTableWithOtherColumns",
         [](const std::string& db) {
             Sql sql(db);
             sql.Exec("CREATE TABLE prefs (k TEXT, v TEXT)");
             sql.Exec("INSERT INTO prefs VALUES ('a', 'b')");
         },
         false},
        {"FailsQuickCheck", CorruptPageTwo, false},
    };
}

// Adds nothing to the fixture; it gives these tests a suite of their own, which has to be
// instantiated separately below.
class DamagedDatabaseTest : public PrefsStoreTest {};

TEST_P(DamagedDatabaseTest, IsMovedAsideWithItsJournalAndTheStoreStartsEmpty) {
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.name);
        // Each kind of damage gets a fresh folder, because the check below expects exactly one
        // copy.
        TempDir dir;
        log_.clear();
        const std::string folder = dir.path() + "/d";
        const std::string db = folder + "/prefs.db";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        damage.make(db);
        // Read before the store opens, to show later that the file was moved byte for byte and not
        // repaired first.
        const std::string original = ReadFile(db);
        const std::string journal = "a journal that belongs to the damaged file";
        if (damage.junkJournal) WriteFile(db + "-wal", journal);

        auto open = [&] {
            return GetParam() == Kind::Plain
                       ? engine::OpenSqlitePrefs(db, Sink())
                       : engine::OpenEncryptedPrefs(db, dir.path() + "/k/key", Sink());
        };
        {
            auto prefs = open();
            EXPECT_EQ(LogCount("damaged"), 1) << LogText();
            // "k1" comes from the file with the broken page and "a" from the table with other
            // columns; nothing of either may leak into the new store.
            EXPECT_FALSE(prefs->HasKey("k1"));
            EXPECT_FALSE(prefs->HasKey("a"));
            prefs->SetString("fresh", "新しい");
            prefs->Save();
        }
        // Only the database itself is found here, since the name filter leaves out the moved
        // journal.
        const auto copies = DamagedCopies(folder, "prefs.db");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFile(copies[0]), original);
        if (damage.junkJournal) {
            ASSERT_TRUE(Exists(copies[0] + "-wal"));
            EXPECT_EQ(ReadFile(copies[0] + "-wal"), journal);
        }

        log_.clear();
        // The second opening finds a normal store: the saved value is there and nothing more is
        // logged.
        EXPECT_EQ(open()->GetString("fresh"), "新しい");
        EXPECT_TRUE(log_.empty()) << LogText();
    }
}

TEST_P(DamagedDatabaseTest, ASecondDamageNeverOverwritesTheFirstCopy) {
    ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
    WriteFile(dbPath(), std::string(5000, 'A'));
    Open()->Save();
    // The store from the line above was a temporary and is already closed, so the file can be
    // replaced.
    WriteFile(dbPath(), std::string(5000, 'B'));
    Open()->Save();  // very likely within the same second

    const auto copies = DamagedCopies(folder(), "prefs.db");
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents = {ReadFile(copies[0]), ReadFile(copies[1])};
    // A directory listing has no fixed order, so the contents are sorted before they are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], std::string(5000, 'A'));
    EXPECT_EQ(contents[1], std::string(5000, 'B'));
}

TEST_P(DamagedDatabaseTest, AThrowingLogSinkDoesNotEscape) {
    ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
    WriteFile(dbPath(), "garbage garbage garbage garbage garbage garbage garbage garbage");
    // The damaged file gives the store something to log while it opens, so this exception is
    // thrown inside Open() and must be held back there.
    auto throwing = [](const std::string&) { throw std::runtime_error("sink"); };
    std::unique_ptr<Prefs> prefs;
    EXPECT_NO_THROW(prefs = Open(throwing));
    ASSERT_TRUE(prefs);
    prefs->SetInt("v", 4);
    EXPECT_NO_THROW(prefs->Save());
    EXPECT_EQ(Open()->GetInt("v"), 4);
}

INSTANTIATE_TEST_SUITE_P(Both, DamagedDatabaseTest, ::testing::Values(Kind::Plain, Kind::Encrypted),
                         KindName);

// --- the plain store's file --------------------------------------------------------------------

TEST(SqlitePrefsFile, StoresNaturalSqliteTypes) {
    TempDir dir;
    const std::string db = dir.path() + "/plain.db";
    {
        // An empty sink is allowed; the store then has to work without logging.
        auto prefs = engine::OpenSqlitePrefs(db, {});
        prefs->SetInt("n", 12);
        // 0.5 is exact in binary, so it reads back as the text "0.5". A value like 0.1f would show
        // extra digits once widened to SQLite's double.
        prefs->SetFloat("f", 0.5f);
        prefs->SetString("s", "テキスト");
        prefs->Save();
    }
    Sql sql(db);
    EXPECT_EQ(sql.Rows("SELECT key, type, typeof(value), value FROM prefs ORDER BY key"),
              (std::vector<std::string>{"f|float|real|0.5", "n|int|integer|12",
                                        "s|string|text|テキスト"}));
}

TEST(SqlitePrefsFile, RowsItCouldNotHaveWrittenReadAsMissing) {
    TempDir dir;
    const std::string db = dir.path() + "/plain.db";
    engine::OpenSqlitePrefs(db, {})->Save();  // creates the table
    {
        Sql sql(db);
        // Five of these rows do not fit their declared type and three do. 4294967296 is 2^32,
        // which cut to 32 bits would quietly read as 0.
        sql.Exec(
            "INSERT INTO prefs VALUES ('textAsInt', 'int', 'abc'), ('tooBig', 'int', 4294967296),"
            "('realAsInt', 'int', 1.5), ('unknownType', 'bool', 1), ('blobAsFloat', 'float', "
            "x'00'), ('good', 'int', 8), ('intAsFloat', 'float', 3), ('blobAsText', 'string', "
            "x'6869')");
    }
    std::vector<std::string> lines;
    auto prefs = engine::OpenSqlitePrefs(db, [&](const std::string& l) { lines.push_back(l); });
    for (const char* key : {"textAsInt", "tooBig", "realAsInt", "unknownType", "blobAsFloat"}) {
        EXPECT_FALSE(prefs->HasKey(key)) << key;
    }
    // One line for each row that was dropped.
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(prefs->GetInt("good"), 8);
    // A whole number in a float row is accepted, since SQLite may hold 3.0 as an integer. The blob
    // x'6869' is the bytes of "hi" and is likewise accepted as text.
    EXPECT_EQ(prefs->GetFloat("intAsFloat"), 3.0f);
    EXPECT_EQ(prefs->GetString("blobAsText"), "hi");
}

// --- the encrypting store ----------------------------------------------------------------------

class EncryptedPrefsTest : public ::testing::Test, protected LogCapture {
  protected:
    std::string dbPath() const { return dir_.path() + "/data/secure.db"; }
    std::string keyPath() const { return dir_.path() + "/keys/install.key"; }
    std::unique_ptr<Prefs> Open() {
        return engine::OpenEncryptedPrefs(dbPath(), keyPath(), Sink());
    }
    // Leaves a closed store with one value of each type. Other tests rely on these details: a log
    // message names the count 3, and the tampering below always aims at "b".
    void SaveThree() {
        auto prefs = Open();
        prefs->SetInt("a", 1);
        prefs->SetString("b", "two");
        prefs->SetFloat("c", 3.0f);
        prefs->Save();
    }

    TempDir dir_;
};

// Every file of the database (with its journals) as one byte string.
std::string DatabaseBytes(const std::string& db) {
    // Journals are included because a saved value may still be only in the write-ahead log.
    return ReadFile(db) + ReadFile(db + "-wal") + ReadFile(db + "-shm");
}

TEST_F(EncryptedPrefsTest, ValuesAreNotInTheFileInTheClear) {
    const std::string secret = "PlainTextMarker-秘密の値-0451";
    const std::string longSecret = std::string(3000, 'Z') + "tail";
    auto store = [&](const std::unique_ptr<Prefs>& prefs) {
        prefs->SetString("marker", secret);
        prefs->SetString("long", longSecret);
        // All four bytes are the same, so the search below finds the number in either byte order.
        prefs->SetInt("coins", 0x5A5A5A5A);
        prefs->Save();
    };
    {
        // The same scan finds the text in the plain store, so a miss below means something.
        auto plain = engine::OpenSqlitePrefs(dir_.path() + "/plain.db", {});
        store(plain);
        ASSERT_NE(DatabaseBytes(dir_.path() + "/plain.db").find(secret), std::string::npos);
    }
    auto prefs = Open();
    store(prefs);
    const std::string open = DatabaseBytes(dbPath());
    EXPECT_EQ(open.find(secret), std::string::npos);
    // Looks for a run of 40 instead of the full string, so a leak split over several pages is
    // found too.
    EXPECT_EQ(open.find(std::string(40, 'Z')), std::string::npos);
    EXPECT_EQ(open.find("\x5A\x5A\x5A\x5A"), std::string::npos);
    prefs.reset();
    // Scanned again after closing, when SQLite has moved the log's content into the main file.
    EXPECT_EQ(DatabaseBytes(dbPath()).find(secret), std::string::npos);

    // Nor is the type: every row says only that it is sealed.
    Sql sql(dbPath());
    // A single distinct row proves that int and string values look the same from outside.
    EXPECT_EQ(sql.Rows("SELECT DISTINCT type, typeof(value) FROM prefs"),
              std::vector<std::string>{"sealed|blob"});
    // And the cipher key is not in the database either.
    EXPECT_EQ(DatabaseBytes(dbPath()).find(ReadFile(keyPath())), std::string::npos);
}

TEST_F(EncryptedPrefsTest, KeyFileIsOwnerOnlyWhateverTheUmask) {
    // With mask 0000 a careless creation mode would leave the key open to others. Mask 0277 takes
    // away the owner's write bit, so the mode given at creation is not enough and has to be set
    // explicitly.
    for (mode_t mask : {0000, 0022, 0077, 0277}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const std::string key = dir.path() + "/install.key";
        // The umask belongs to the whole process, so it is put back right after the opening,
        // before any check can end the test.
        const mode_t previous = ::umask(mask);
        auto prefs = engine::OpenEncryptedPrefs(dir.path() + "/s.db", key, {});
        ::umask(previous);
        EXPECT_EQ(ModeOf(key), 0600u);
        EXPECT_EQ(ReadFile(key).size(), 32u);
        prefs->SetInt("v", 1);
        prefs->Save();
        EXPECT_EQ(engine::OpenEncryptedPrefs(dir.path() + "/s.db", key, {})->GetInt("v"), 1);
    }
}

TEST_F(EncryptedPrefsTest, EachInstallHasItsOwnKey) {
    Open()->Save();
    TempDir other;
    engine::OpenEncryptedPrefs(other.path() + "/s.db", other.path() + "/k", {})->Save();
    EXPECT_NE(ReadFile(keyPath()), ReadFile(other.path() + "/k"));
    EXPECT_NE(ReadFile(keyPath()), std::string(32, '\0'));
}

TEST_F(EncryptedPrefsTest, AGroupReadableKeyFileIsTightened) {
    SaveThree();
    ASSERT_EQ(::chmod(keyPath().c_str(), 0644), 0);
    auto prefs = Open();
    // The key is still used after its mode is corrected; loose permissions alone do not make it
    // count as damaged.
    EXPECT_EQ(prefs->GetInt("a"), 1);
    EXPECT_EQ(ModeOf(keyPath()), 0600u);
}

// One way to alter the row of "b" behind the store's back. apply runs while no store is open.
struct Tamper {
    const char* name;
    std::function<void(Sql&)> apply;
};

std::vector<Tamper> Tampers() {
    // Builds a change that XORs one byte of the stored value. where turns the blob's length into
    // an index, so a case can also count from the end. XOR with a non-zero mask always changes the
    // byte. The offsets used below depend on the layout of a sealed value and must follow if that
    // changes.
    auto flip = [](std::size_t (*where)(std::size_t), unsigned char bits) {
        return [where, bits](Sql& sql) {
            std::string blob = sql.Blob("b");
            blob[where(blob.size())] = static_cast<char>(blob[where(blob.size())] ^ bits);
            sql.SetBlob("b", blob);
        };
    };
    // The swapped value is a sound one sealed for "a", so it is refused only if a sealed value is
    // tied to its key. The last two cases go through SQL: one changes the type column and leaves
    // the blob alone, the other puts in unsealed text.
    return {
        {"NonceByte", flip([](std::size_t) -> std::size_t { return 0; }, 0x01)},
        {"TypeTagByte", flip([](std::size_t) -> std::size_t { return 12; }, 0x01)},
        {"TextByte", flip([](std::size_t) -> std::size_t { return 14; }, 0x40)},
        {"AuthTagByte", flip([](std::size_t n) { return n - 1; }, 0x80)},
        {"Truncated",
         [](Sql& sql) {
             std::string blob = sql.Blob("b");
             blob.pop_back();
             sql.SetBlob("b", blob);
         }},
        {"Emptied", [](Sql& sql) { sql.SetBlob("b", ""); }},
        {"SwappedInAnotherKeysValue", [](Sql& sql) { sql.SetBlob("b", sql.Blob("a")); }},
        {"TypeColumnChanged",
         [](Sql& sql) { sql.Exec("UPDATE prefs SET type='int' WHERE key='b'"); }},
        {"ReplacedByPlainText",
         [](Sql& sql) { sql.Exec("UPDATE prefs SET value='two' WHERE key='b'"); }},
    };
}

TEST_F(EncryptedPrefsTest, ATamperedValueReadsAsMissingAndOnlyThatOne) {
    for (const Tamper& tamper : Tampers()) {
        SCOPED_TRACE(tamper.name);
        log_.clear();
        // Writes all three values again, which undoes the previous round: "a" was left at 11 and
        // "b" as "rewritten".
        SaveThree();
        {
            Sql sql(dbPath());
            tamper.apply(sql);
        }
        {
            auto prefs = Open();
            EXPECT_FALSE(prefs->HasKey("b"));
            EXPECT_EQ(prefs->GetString("b", "gone"), "gone");
            EXPECT_EQ(prefs->GetInt("a"), 1);
            EXPECT_EQ(prefs->GetFloat("c"), 3.0f);
            // More reads of the bad value must not log again; the count below allows one line for
            // the whole life of this store.
            for (int i = 0; i < 3; ++i) prefs->GetString("b");
            // Changes and saves a different key, to show that the bad row neither blocks a save
            // nor spoils its neighbours.
            prefs->SetInt("a", 11);
            prefs->Save();
            EXPECT_EQ(log_.size(), 1u) << LogText();
            EXPECT_EQ(LogCount("\"b\""), 1) << LogText();
        }
        {
            // The unreadable row stays until the key is written again.
            auto prefs = Open();
            EXPECT_EQ(prefs->GetInt("a"), 11);
            prefs->SetString("b", "rewritten");
            prefs->Save();
        }
        // Opening the store above reported the bad row once more, so the log is cleared before
        // checking that the rewritten value opens quietly.
        log_.clear();
        EXPECT_EQ(Open()->GetString("b"), "rewritten");
        EXPECT_TRUE(log_.empty()) << LogText();
    }
}

TEST_F(EncryptedPrefsTest, AMissingKeyFileSetsTheStoreAsideAndMakesANewKey) {
    SaveThree();
    // Kept so that the old store can be opened again at the end.
    const std::string oldKey = ReadFile(keyPath());
    ASSERT_EQ(::unlink(keyPath().c_str()), 0);
    {
        auto prefs = Open();
        EXPECT_FALSE(prefs->HasKey("a"));
        EXPECT_EQ(LogCount("install.key: missing"), 1) << LogText();
        // Without its key every stored value would fail, and a report for each would be noise. The
        // store has to be moved before any value is tried.
        EXPECT_EQ(LogCount("cannot be read"), 0) << "set aside, not read: " << LogText();
        EXPECT_EQ(ModeOf(keyPath()), 0600u);
        EXPECT_EQ(ReadFile(keyPath()).size(), 32u);
        EXPECT_NE(ReadFile(keyPath()), oldKey);
        prefs->SetInt("a", 100);
        prefs->Save();
    }
    log_.clear();
    EXPECT_EQ(Open()->GetInt("a"), 100);
    // The old key beside the moved store opens every old value.
    const auto moved = DamagedCopies(dir_.path() + "/data", "secure.db");
    ASSERT_EQ(moved.size(), 1u);
    WriteFile(dir_.path() + "/keys/old.key", oldKey);
    ::chmod((dir_.path() + "/keys/old.key").c_str(), 0600);
    // The moved database has another name and folder and a key file at another path, yet its
    // values open. Only the key's content matters.
    auto old = engine::OpenEncryptedPrefs(moved[0], dir_.path() + "/keys/old.key", Sink());
    EXPECT_EQ(old->GetInt("a"), 1);
    EXPECT_EQ(old->GetString("b"), "two");
}

TEST_F(EncryptedPrefsTest, AKeyThatOpensNoStoredValueMovesAsideWithTheStore) {
    SaveThree();
    const std::string rightKey = ReadFile(keyPath());
    // It has the proper length of 32 bytes, so nothing in the file itself looks wrong. Only trying
    // it on the stored values reveals the mismatch.
    const std::string wrongKey(32, 'w');
    WriteFile(keyPath(), wrongKey);
    ::chmod(keyPath().c_str(), 0600);
    {
        auto prefs = Open();
        EXPECT_FALSE(prefs->HasKey("a"));
        // The 3 is the number of values written by SaveThree().
        EXPECT_EQ(LogCount("opens none of the 3 stored values"), 1) << LogText();
        prefs->SetInt("a", 100);
        prefs->Save();
    }
    const auto stores = DamagedCopies(dir_.path() + "/data", "secure.db");
    const auto keys = DamagedCopies(dir_.path() + "/keys", "install.key");
    ASSERT_EQ(stores.size(), 1u);
    ASSERT_EQ(keys.size(), 1u);
    // Compares everything from ".damaged-" on. Equal endings let a person match a moved key to its
    // store.
    EXPECT_EQ(stores[0].substr(stores[0].find(".damaged-")),
              keys[0].substr(keys[0].find(".damaged-")))
        << "one suffix for the pair";
    EXPECT_EQ(ReadFile(keys[0]), wrongKey);
    EXPECT_NE(ReadFile(keyPath()), wrongKey) << "a fresh key for the fresh store";
    // The right key put back beside the moved store opens every value: nothing was sealed over.
    WriteFile(keys[0], rightKey);
    auto old = engine::OpenEncryptedPrefs(stores[0], keys[0], Sink());
    EXPECT_EQ(old->GetInt("a"), 1);
    EXPECT_EQ(old->GetString("b"), "two");
}

TEST_F(EncryptedPrefsTest, AKeyThatIsAFifoIsRefusedWithoutBlocking) {
    SaveThree();
    ASSERT_EQ(::unlink(keyPath().c_str()), 0);
    ASSERT_EQ(::mkfifo(keyPath().c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and here there is none. The store
    // therefore opens on another thread, and the wait below notices if it gets stuck.
    auto opened = std::async(std::launch::async, [this] { return Open(); });
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "opening blocked on the FIFO";
    // get() also makes the log lines written on the other thread visible to this one.
    auto prefs = opened.get();
    EXPECT_EQ(LogCount("not a regular file"), 1) << LogText();
    prefs->SetInt("a", 5);
    prefs->Save();
    EXPECT_EQ(Open()->GetInt("a"), 5);
}

TEST_F(EncryptedPrefsTest, ADamagedKeyFileIsMovedAsideAndReplaced) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Lengths 0, 10 and 33 lie on both sides of the required 32, so a key that is too long is not
    // simply cut short.
    const Case cases[] = {
        {"Empty", ""}, {"Short", std::string(10, 'k')}, {"Long", std::string(33, 'k')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string db = dir.path() + "/s.db";
        const std::string key = dir.path() + "/keys/k";
        std::vector<std::string> lines;
        auto open = [&] {
            return engine::OpenEncryptedPrefs(db, key,
                                              [&](const std::string& l) { lines.push_back(l); });
        };
        {
            auto prefs = open();
            prefs->SetString("v", "before");
            prefs->Save();
        }
        // Overwrites the key in place. Its owner-only mode is kept, so only the length can give it
        // away.
        WriteFile(key, c.bytes);
        {
            auto prefs = open();
            // The value was sealed with the key that has just been overwritten, so it cannot be
            // read any more.
            EXPECT_FALSE(prefs->HasKey("v"));
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines.front().find("damaged"), std::string::npos) << lines.front();
            prefs->SetString("v", "after");
            prefs->Save();
        }
        const auto copies = DamagedCopies(dir.path() + "/keys", "k");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFile(copies[0]), c.bytes);
        EXPECT_EQ(ReadFile(key).size(), 32u);
        EXPECT_EQ(ModeOf(key), 0600u);
        lines.clear();
        // Opens with the replacement key, which shows that the new key reached the disk and fits
        // the new store.
        EXPECT_EQ(open()->GetString("v"), "after");
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(EncryptedPrefsTest, AKeyPathThatIsAFolderIsMovedAside) {
    ASSERT_EQ(::mkdir((dir_.path() + "/keys").c_str(), 0700), 0);
    // A folder cannot be read as a key, but it can be renamed like a file, which makes room for a
    // real key.
    ASSERT_EQ(::mkdir(keyPath().c_str(), 0700), 0);
    auto prefs = Open();
    prefs->SetInt("v", 1);
    prefs->Save();
    EXPECT_EQ(DamagedCopies(dir_.path() + "/keys", "install.key").size(), 1u);
    EXPECT_EQ(ReadFile(keyPath()).size(), 32u);
    EXPECT_EQ(Open()->GetInt("v"), 1);
}

TEST_F(EncryptedPrefsTest, AnUnreadableKeyFileIsTreatedAsDamaged) {
    SaveThree();
    const std::string oldKey = ReadFile(keyPath());
    // Root could read the file despite mode 0000, so the check needs an ordinary user.
    RunWithoutRoot(dir_, [&] {
        ASSERT_EQ(::chmod(keyPath().c_str(), 0000), 0);
        auto prefs = Open();
        EXPECT_FALSE(prefs->HasKey("a"));
        EXPECT_EQ(LogCount("damaged"), 1) << LogText();
        const auto copies = DamagedCopies(dir_.path() + "/keys", "install.key");
        ASSERT_EQ(copies.size(), 1u);
        ::chmod(copies[0].c_str(), 0600);
        // The copy needed a chmod before it could be read, since moving a file keeps its mode.
        EXPECT_EQ(ReadFile(copies[0]), oldKey);  // kept, should someone want the old values
        EXPECT_EQ(ModeOf(keyPath()), 0600u);
    });
}

TEST_F(EncryptedPrefsTest, WithoutAUsableKeyNothingIsSavedAndNothingIsLost) {
    SaveThree();
    RunWithoutRoot(dir_, [&] {
        // The key cannot be read, nor moved aside: the saved values must not be overwritten
        // under some other key.
        const std::string keys = dir_.path() + "/keys";
        ASSERT_EQ(::chmod(keyPath().c_str(), 0000), 0);
        // Without write permission on the folder, the key can be neither renamed nor replaced.
        ASSERT_EQ(::chmod(keys.c_str(), 0500), 0);
        {
            auto prefs = Open();
            EXPECT_FALSE(prefs->HasKey("a"));
            prefs->SetInt("a", 50);
            prefs->Save();
            // The change works in memory for as long as this store is open, although Save() could
            // not write it.
            EXPECT_EQ(prefs->GetInt("a"), 50);
        }
        ASSERT_EQ(::chmod(keys.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(keyPath().c_str(), 0600), 0);
        auto prefs = Open();
        // With access restored the original value is back, not 50: the failed save left the sealed
        // rows as they were.
        EXPECT_EQ(prefs->GetInt("a"), 1);
        EXPECT_EQ(prefs->GetString("b"), "two");
    });
}

}  // namespace
