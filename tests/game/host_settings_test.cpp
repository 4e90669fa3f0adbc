// Where the game finds its settings without --settings, and a named settings file that is
// missing or malformed stopping the start with a clear reason.
#include <gtest/gtest.h>

#include <fstream>

#include "apps/host/GameHost.h"
#include "engine/World.h"
#include "support/TempDir.h"

using testing_support::TempDir;

TEST(HostSettings, CandidatesGoFromTheBuildTreeToTheInstalledDataFolders) {
    // The second argument is a colon-separated list of data folders. Its relative entry and the
    // empty one between the two colons are dropped, so "/a:relative::/b" gives just two
    // candidates, behind the two derived from the program's own folder.
    const auto list = SettingsCandidates("/opt/zf/bin", "/a:relative::/b");
    const std::vector<std::filesystem::path> want{
        "/opt/zf/bin/config/settings.json", "/opt/zf/share/zipfoot/settings.json",
        "/a/zipfoot/settings.json", "/b/zipfoot/settings.json"};
    EXPECT_EQ(list, want);
    // A null list is replaced by the two usual system folders. They keep their place behind the
    // program's candidates, hence indexes 2 and 3; the size is asserted first so that the indexing
    // stays in range.
    const auto fallback = SettingsCandidates("/x", nullptr);
    ASSERT_EQ(fallback.size(), 4u);
    EXPECT_EQ(fallback[2], "/usr/local/share/zipfoot/settings.json");
    EXPECT_EQ(fallback[3], "/usr/share/zipfoot/settings.json");
}

TEST(HostSettings, ABuildTreeFindsItsOwnCopyWithTheCheckTexts) {
    const auto found = FindSettingsFile();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, std::filesystem::path(ZIPFOOT_BINARY_DIR) / "config" / "settings.json");
    GameSettings s;
    std::string error;
    ASSERT_TRUE(s.LoadFile(found->string(), error)) << error;
    EXPECT_FALSE(s.requestCheckHead.empty());
    EXPECT_FALSE(s.requestCheckTail.empty());
}

TEST(HostSettings, ANamedFileThatIsMissingOrMalformedStopsTheStart) {
    TempDir dir("settings");
    const std::string malformed = dir.path() + "/bad.json";
    std::ofstream(malformed) << "{ \"gameServerBase\": ";
    const std::string notObject = dir.path() + "/list.json";
    std::ofstream(notObject) << "[1, 2]";
    struct Case {
        std::string path, says;
    };
    // The first file does not exist, the second breaks off in mid-object and the third is valid
    // JSON with an array at the top. The last two give the same reason, so parsing alone does not
    // make a file acceptable.
    for (const Case& c :
         {Case{dir.path() + "/none.json", "cannot read settings file"},
          Case{malformed, "is not a JSON object"}, Case{notObject, "is not a JSON object"}}) {
        engine::World world;
        world.log().SetSink([](std::string_view) {});
        HostOptions o;
        o.dataDir = dir.path() + "/data";
        o.settingsPath = c.path;
        o.audio = o.network = false;
        GameSettings settings;
        std::string error;
        EXPECT_FALSE(SetUpGameWorld(world, o, settings, error)) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(HostSettings, TheLogSaysWhichSettingsFileWasUsed) {
    TempDir dir("settings");
    engine::World world;
    std::vector<std::string> lines;
    // The sink has to be in place before the set-up, which writes the lines looked for below. Each
    // view is copied into a string because the text behind it need not outlive the call.
    world.log().SetSink([&](std::string_view l) { lines.emplace_back(l); });
    HostOptions o;
    o.dataDir = dir.path() + "/data";
    o.audio = o.network = false;
    // A fixed seed makes the "random seed: 5" line predictable. No settings path is given, so the
    // set-up has to search for the file itself.
    o.seed = 5;
    GameSettings settings;
    std::string error;
    ASSERT_TRUE(SetUpGameWorld(world, o, settings, error)) << error;
    const std::string want =
        "settings: " +
        (std::filesystem::path(ZIPFOOT_BINARY_DIR) / "config" / "settings.json").string();
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "random seed: 5"), lines.end());
    EXPECT_FALSE(settings.requestCheckHead.empty());
}
