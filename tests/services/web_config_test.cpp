// The remote configuration loader: one download at a time, failures, defaults and the three
// language rules, against the scripted HTTP client.
#include <gtest/gtest.h>

#include <set>

#include "GameClientRig.h"

namespace {

using engine::FakeHttpClient;
using engine::SystemLanguage;
using gameclient_testing::ClientRig;
using gameclient_testing::RigOptions;
using gameclient_testing::SettingsFor;

// Each test calls Make to build a fresh rig, then Load to feed it a configuration body, and reads
// the results through C(). rig stays null until Make has run, so Load and C() must come after it.
// Tests that need the time before the reply, or a failed reply, call ConnectConfigFile and script
// the HTTP client themselves.
class WebConfigTest : public ::testing::Test {
  protected:
    void Make(SystemLanguage system, bool playerJapanese) {
        RigOptions o;
        o.systemLanguage = system;
        rig.reset();  // the profile is a singleton: the old one must go first
        // Assigning alone would construct the new rig while the old one still lived, because the
        // right-hand side is evaluated first. The reset above keeps the two lifetimes apart.
        rig = std::make_unique<ClientRig>(SettingsFor(8780), o);
        rig->SetPlayerJapanese(playerJapanese);
    }
    // Downloads `body` as the configuration file and runs the frame that delivers it.
    void Load(const std::string& body) {
        // Counted rather than flagged, so that a completion that ran twice would fail as well. The
        // lambda refers to this local, so it has to run before Load returns. A failed ASSERT here
        // leaves only Load; the calling test goes on.
        int done = 0;
        rig->config->ConnectConfigFile([&] { ++done; });
        // ReplyNext returns false when no request is waiting, so this also proves that
        // ConnectConfigFile sent one straight away.
        ASSERT_TRUE(rig->app.http->ReplyNext(FakeHttpClient::Json(body)));
        rig->app.RunFrames(2);
        ASSERT_EQ(done, 1);
        ASSERT_TRUE(rig->config->Loaded);
    }
    WebConfig& C() { return *rig->config; }
    std::unique_ptr<ClientRig> rig;
};

TEST_F(WebConfigTest, DefaultsBeforeAnyFile) {
    Make(SystemLanguage::English, false);
    // Starts as a non-empty text so that the last check proves the call clears the page address,
    // not merely leaves it alone.
    std::string jump = "x";
    EXPECT_FALSE(C().Loaded);
    EXPECT_FALSE(C().Error);
    EXPECT_FALSE(C().Loading);
    // The banner default has two networks; the other two lists also hold 9. Later tests rely on
    // these defaults for keys that their files leave out.
    EXPECT_EQ(C().AdBannerNetworkIDs, (std::vector<int>{6, 7}));
    EXPECT_EQ(C().AdInsteNetworkIDs, (std::vector<int>{6, 7, 9}));
    EXPECT_EQ(C().AdRewardNetworkIDs, (std::vector<int>{6, 7, 9}));
    EXPECT_EQ(C().BannerReloadSec, 180);
    EXPECT_EQ(C().GetRewardInterval(), 0);
    EXPECT_EQ(C().GetRewardRatio(), 0);
    EXPECT_EQ(C().GetRewardCoinMinMax(), (std::pair<int, int>{2000, 4000}));
    EXPECT_EQ(C().GetRewardDownRate(), 15);
    EXPECT_EQ(C().GetIntervalSecInste(), 0);
    EXPECT_EQ(C().GetLaunchAdSleepJudgeMin(), 0);
    EXPECT_EQ(C().GetLaunchAdIntervalMin(), 0);
    EXPECT_EQ(C().GetShareText(), "");
    EXPECT_EQ(C().GetShareURL(), "");
    EXPECT_EQ(C().GetInsteWatingMessage(), "");
    EXPECT_EQ(C().GetMyAdVideoURL(0, jump), "");
    EXPECT_EQ(jump, "");
}

// The request is never answered here, so Loading is still true at the end. Host and port come from
// the 8780 that Make hands to SettingsFor.
TEST_F(WebConfigTest, FetchesTheAppsFileWithATenSecondLimit) {
    Make(SystemLanguage::English, false);
    C().ConnectConfigFile(nullptr);
    ASSERT_EQ(rig->app.http->Count(), 1u);
    const auto& r = rig->app.http->Last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url, "http://127.0.0.1:8780/ap/adorder/0417.txt");
    EXPECT_EQ(r.timeoutSec, 10.0);
    EXPECT_TRUE(C().Loading);
}

// A call made during a download replaces the stored completion instead of queueing behind it: of
// the completions 1, 2 and 3 only 3 runs, and it runs once.
TEST_F(WebConfigTest, RequestsWhileOneRunsSendNothingAndOnlyTheLastCompletionRuns) {
    Make(SystemLanguage::English, false);
    std::vector<int> calls;
    C().ConnectConfigFile([&] { calls.push_back(1); });
    C().ConnectConfigFile([&] { calls.push_back(2); });
    C().ConnectConfigFile([&] { calls.push_back(3); });
    EXPECT_EQ(rig->app.http->Count(), 1u);
    // Frames without a reply must not finish the download.
    rig->app.RunFrames(3);
    EXPECT_TRUE(calls.empty());
    rig->app.http->ReplyNext(FakeHttpClient::Json(R"({"rewardRatio":[5]})"));
    rig->app.RunFrames(2);
    EXPECT_EQ(calls, (std::vector<int>{3}));
    EXPECT_FALSE(C().Loading);
    EXPECT_EQ(rig->app.http->Count(), 1u);
    // Once finished, a new request downloads again.
    C().ConnectConfigFile([&] { calls.push_back(4); });
    // Count includes answered requests, so the second download raises it from 1 to 2.
    EXPECT_EQ(rig->app.http->Count(), 2u);
}

TEST_F(WebConfigTest, FailuresSetErrorAndKeepWhatWasLoaded) {
    Make(SystemLanguage::English, false);
    // Values that differ from the defaults (40 against 0, {7} against {6, 7}, 60 against 180), so
    // that falling back to defaults after a failure could not pass for keeping the file.
    Load(R"({"rewardRatio":[40],"adOrderBannerV12":["7"],"adBannerReloadSec":60})");
    EXPECT_EQ(C().GetRewardRatio(), 40);
    // Two transport failures, an error status, a body that does not parse, and valid JSON that is
    // not an object. The 500 carries a usable body on purpose: if the status were ignored, the
    // ratio would become 1 instead of staying 40.
    const engine::HttpResponse failures[] = {
        FakeHttpClient::ConnectionFailed(), FakeHttpClient::TimedOut(),
        FakeHttpClient::Status(500, R"({"rewardRatio":[1]})"), FakeHttpClient::Json("not json {"),
        FakeHttpClient::Json("[]")};
    for (const auto& f : failures) {
        int done = 0;
        C().ConnectConfigFile([&] { ++done; });
        // Loaded drops when the new request starts, before any reply, although the getters go on
        // answering from the earlier file.
        EXPECT_FALSE(C().Loaded);
        rig->app.http->ReplyNext(f);
        rig->app.RunFrames(2);
        EXPECT_EQ(done, 1) << f.status;
        EXPECT_TRUE(C().Error) << f.status;
        EXPECT_FALSE(C().Loaded) << f.status;
        EXPECT_FALSE(C().Loading);
        EXPECT_EQ(C().GetRewardRatio(), 40) << "the earlier file still answers";
        EXPECT_EQ(C().AdBannerNetworkIDs, (std::vector<int>{7}));
        EXPECT_EQ(C().BannerReloadSec, 60);
    }
    // A good file after the failures clears Error and takes effect, so a failure does not block
    // later downloads.
    Load(R"({"rewardRatio":[41]})");
    EXPECT_FALSE(C().Error);
    EXPECT_EQ(C().GetRewardRatio(), 41);
}

// With no earlier file to keep, a failed download must leave the built-in values in place, and the
// completion still runs so that its caller is not left waiting.
TEST_F(WebConfigTest, FirstFailureLeavesDefaults) {
    Make(SystemLanguage::English, false);
    bool done = false;
    C().ConnectConfigFile([&] { done = true; });
    rig->app.http->ReplyNext(FakeHttpClient::ConnectionFailed());
    rig->app.RunFrames(2);
    EXPECT_TRUE(done);
    EXPECT_TRUE(C().Error);
    EXPECT_EQ(C().AdInsteNetworkIDs, (std::vector<int>{6, 7, 9}));
    EXPECT_EQ(C().BannerReloadSec, 180);
    EXPECT_EQ(C().GetRewardDownRate(), 15);
}

TEST_F(WebConfigTest, OrderListsFollowTheSystemLanguage) {
    struct Case {
        SystemLanguage system;
        bool player;
        const char* file;
        std::vector<int> banner, inste, reward;
    };
    // With two entries the first is for a Japanese system and the second for the others:
    // "9,7,6","6,7" gives {6, 7} on English and {9, 7, 6} on Japanese. A lone entry also serves an
    // English system. Lists whose key is absent keep their defaults, which is why each case states
    // all three.
    const Case cases[] = {
        // System English, player Japanese: the system language decides.
        {SystemLanguage::English,
         true,
         R"({"adOrderInsteV12":["9,7,6","6,7"]})",
         {6, 7},
         {6, 7},
         {6, 7, 9}},
        {SystemLanguage::Japanese,
         false,
         R"({"adOrderInsteV12":["9,7,6","6,7"]})",
         {6, 7},
         {9, 7, 6},
         {6, 7, 9}},
        // Pieces that are not integers are skipped; spaces around a piece are allowed.
        {SystemLanguage::English,
         false,
         R"({"adOrderBannerV12":["7, x ,6"]})",
         {7, 6},
         {6, 7, 9},
         {6, 7, 9}},
        // No valid piece at all empties the list.
        {SystemLanguage::English, false, R"({"adOrderRewardV12":["a,b"]})", {6, 7}, {6, 7, 9}, {}},
        // An empty array leaves the list as it was.
        {SystemLanguage::English,
         false,
         R"({"adOrderBannerV12":[]})",
         {6, 7},
         {6, 7, 9},
         {6, 7, 9}},
    };
    // A new rig for each case restores the defaults; with a shared one, a list set by one case
    // would show up in the next case that leaves it out.
    for (const auto& c : cases) {
        Make(c.system, c.player);
        Load(c.file);
        EXPECT_EQ(C().AdBannerNetworkIDs, c.banner) << c.file;
        EXPECT_EQ(C().AdInsteNetworkIDs, c.inste) << c.file;
        EXPECT_EQ(C().AdRewardNetworkIDs, c.reward) << c.file;
    }
}

// Unlike the order lists, this value does not survive a file that omits it: after 90, the empty
// object gives 0, neither the earlier 90 nor the default 180.
TEST_F(WebConfigTest, BannerReloadComesFromTheFileOrBecomesZero) {
    Make(SystemLanguage::English, false);
    Load(R"({"adBannerReloadSec":90})");
    EXPECT_EQ(C().BannerReloadSec, 90);
    Load(R"({})");
    EXPECT_EQ(C().BannerReloadSec, 0);
}

TEST_F(WebConfigTest, PlayerLanguageValues) {
    // In the two-entry arrays the first entry is the Japanese one. The two launchAd values are
    // single numbers and the same for everyone.
    const char* file =
        R"({"rewardInterval":[3,4],"rewardRatio":[30,10],"rewardCoinRange":["100:200","300:400"],)"
        R"("rewardDownRate":[5,6],"shareFormat":["日本語","English"],"shareURL":["u-jp","u-en"],)"
        R"("intervalSecInste":[120,60],"launchAdSleepJudgeMin":7,"launchAdIntervalMin":8})";
    struct Case {
        SystemLanguage system;
        bool player;
        int interval, ratio;
        std::pair<int, int> coins;
        int down;
        const char *share, *url;
        int inste;
    };
    // All four pairings of system and player language, to keep the two rules apart. In the first
    // row the Japanese player gets the first entries (3, 30, 100 to 200), while the English system
    // picks the second interval, 60. Swapping the two languages in any getter breaks the two mixed
    // rows.
    const Case cases[] = {
        {SystemLanguage::English, true, 3, 30, {100, 200}, 5, "日本語", "u-jp", 60},
        {SystemLanguage::English, false, 4, 10, {300, 400}, 6, "English", "u-en", 60},
        {SystemLanguage::Japanese, false, 4, 10, {300, 400}, 6, "English", "u-en", 120},
        {SystemLanguage::Japanese, true, 3, 30, {100, 200}, 5, "日本語", "u-jp", 120},
    };
    for (const auto& c : cases) {
        Make(c.system, c.player);
        Load(file);
        EXPECT_EQ(C().GetRewardInterval(), c.interval);
        EXPECT_EQ(C().GetRewardRatio(), c.ratio);
        EXPECT_EQ(C().GetRewardCoinMinMax(), c.coins);
        EXPECT_EQ(C().GetRewardDownRate(), c.down);
        EXPECT_EQ(C().GetShareText(), c.share);
        EXPECT_EQ(C().GetShareURL(), c.url);
        EXPECT_EQ(C().GetIntervalSecInste(), c.inste) << "system language decides";
        EXPECT_EQ(C().GetLaunchAdSleepJudgeMin(), 7);
        EXPECT_EQ(C().GetLaunchAdIntervalMin(), 8);
    }
}

// An array with one entry answers for both player languages. A coin range without a colon, or with
// parts that are not numbers, gives the default 2000 to 4000, and an empty array gives the default
// of its getter, here 15.
TEST_F(WebConfigTest, SingleEntriesServeEveryoneAndOddValuesFallBack) {
    for (bool jp : {true, false}) {
        Make(SystemLanguage::English, jp);
        Load(R"({"rewardRatio":[20],"rewardCoinRange":["500"],"rewardDownRate":[],)"
             R"("intervalSecInste":[45]})");
        EXPECT_EQ(C().GetRewardRatio(), 20);
        EXPECT_EQ(C().GetRewardCoinMinMax(), (std::pair<int, int>{2000, 4000}));
        EXPECT_EQ(C().GetRewardDownRate(), 15);
        EXPECT_EQ(C().GetIntervalSecInste(), 45);
    }
    Make(SystemLanguage::English, false);
    Load(R"({"rewardCoinRange":["a:b"]})");
    EXPECT_EQ(C().GetRewardCoinMinMax(), (std::pair<int, int>{2000, 4000}));
}

TEST_F(WebConfigTest, ConfiguredNumbersAreHeldToSaneRanges) {
    struct Case {
        const char* range;
        std::pair<int, int> coins;
    };
    // Each end is clamped to 0..1000000 by itself, and the pair is not reordered: "1000001:999999"
    // becomes {1000000, 999999}. Digits too many for an integer count as a very large number, not
    // as invalid text, so the 20-digit start gives 1000000 and not the default range.
    const Case cases[] = {
        {"2147483647:2147483647", {1000000, 1000000}}, {"-2147483648:-1", {0, 0}},
        {"99999999999999999999:5", {1000000, 5}},      {"0:1000000", {0, 1000000}},
        {"1000001:999999", {1000000, 999999}},         {" 100 : 200 ", {100, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        Make(SystemLanguage::English, false);
        Load(std::string(R"({"rewardCoinRange":[")") + c.range + R"("]})");
        EXPECT_EQ(C().GetRewardCoinMinMax(), c.coins);
    }
    // Every other number of the file, beyond its bounds.
    Make(SystemLanguage::English, false);
    // Negative values go to 0 and large ones to the limit of their getter: the ratio 1000 to 100,
    // the seconds to 604800 (seven days), the launch interval to 10080 minutes (seven days).
    // 18446744073709551615 does not fit a signed 64-bit integer; wrapped to -1 it would end as 0
    // instead of the upper limit.
    Load(R"({"rewardCoinRange":["2147483647:2147483647"],"rewardRatio":[1000],)"
         R"("rewardInterval":[-5],"rewardDownRate":[-1],"intervalSecInste":[9223372036854775807],)"
         R"("launchAdSleepJudgeMin":-3,"launchAdIntervalMin":18446744073709551615,)"
         R"("adBannerReloadSec":-100})");
    EXPECT_EQ(C().GetRewardRatio(), 100);
    EXPECT_EQ(C().GetRewardInterval(), 0);
    EXPECT_EQ(C().GetRewardDownRate(), 0);
    EXPECT_EQ(C().GetIntervalSecInste(), 7 * 24 * 3600);
    EXPECT_EQ(C().GetLaunchAdSleepJudgeMin(), 0);
    EXPECT_EQ(C().GetLaunchAdIntervalMin(), 7 * 24 * 60);
    EXPECT_EQ(C().BannerReloadSec, 0);
}

TEST_F(WebConfigTest, WaitingMessagesAndHouseVideosUseThePlayersList) {
    // The Japanese lists have two videos and one page, the English ones two of each, so one file
    // covers both the mismatched and the matching case.
    const char* file =
        R"({"insteWaitMsgJP":["お待ちください"],"insteWaitMsgEN":["wait a","wait b"],)"
        R"("myadVideoURLJP":["vj1","vj2"],"myadJumpURLJP":["pj1"],)"
        R"("myadVideoURLEN":["ve1","ve2"],"myadJumpURLEN":["pe1","pe2"]})";
    Make(SystemLanguage::English, true);
    Load(file);
    EXPECT_EQ(C().GetInsteWatingMessage(), "お待ちください");
    std::string jump = "x";
    // Two videos but one page: nothing.
    EXPECT_EQ(C().GetMyAdVideoURL(-1, jump), "");
    EXPECT_EQ(jump, "");

    Make(SystemLanguage::Japanese, false);  // the player's language decides, not the system's
    Load(file);
    std::set<std::string> messages;
    std::set<std::pair<std::string, std::string>> pairs;
    // Index -1 picks an entry at random. If both are equally likely, the chance that 60 draws miss
    // one of them is 2 in 2^60, so the sets below can be compared exactly.
    for (int i = 0; i < 60; ++i) {
        messages.insert(C().GetInsteWatingMessage());
        std::string page;
        std::string video = C().GetMyAdVideoURL(-1, page);
        // Video and page are stored as a pair, so a video returned with the other video's page
        // would add a third element and fail the comparison.
        pairs.insert({video, page});
    }
    EXPECT_EQ(messages, (std::set<std::string>{"wait a", "wait b"}));
    EXPECT_EQ(pairs,
              (std::set<std::pair<std::string, std::string>>{{"ve1", "pe1"}, {"ve2", "pe2"}}));
    // A non-negative index selects directly and counts from 0: 1 is the second video, and 2 is
    // already past the end, which returns nothing and also clears the page left by the call
    // before.
    EXPECT_EQ(C().GetMyAdVideoURL(1, jump), "ve2");
    EXPECT_EQ(jump, "pe2");
    EXPECT_EQ(C().GetMyAdVideoURL(2, jump), "");
    EXPECT_EQ(jump, "");
}

TEST_F(WebConfigTest, AbsentListsGiveEmptyTexts) {
    Make(SystemLanguage::English, false);
    // The message lists are separate keys per language, so the Japanese one does not stand in for
    // the missing English one, unlike a single entry in a shared array.
    Load(R"({"insteWaitMsgJP":["jp only"]})");
    EXPECT_EQ(C().GetInsteWatingMessage(), "");
    std::string jump;
    EXPECT_EQ(C().GetMyAdVideoURL(-1, jump), "");
}

}  // namespace
