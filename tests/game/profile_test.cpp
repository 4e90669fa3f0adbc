// The profile: first launch, restart, what survives a crash, languages, date forms, codecs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <set>

#include "engine/Prefs.h"
#include "game/profile/DataManager.h"
#include "game/profile/ProfileCodec.h"
#include "game/profile/ProfileTable.h"
#include "support/TestApp.h"

using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {

// Boots the whole test app on a temporary directory and checks what the profile holds after one or
// more launches. Restart tests keep one TempDir alive while successive TestApp objects open it, so
// ending one app's scope and building another on the same path stands for a restart. The clock and
// the stored preferences are changed between construction and Boot, because Boot loads the profile
// and checks the launch time. DataManager::Instance is shared global state, set by Boot and null
// again once the app is gone. The codec and table tests at the end need no app and call the
// profile functions directly.
TestAppOptions At(const std::string& dir) {
    TestAppOptions o;
    o.dataDir = dir;
    return o;
}

// Every persisted field as text, so two loads can be compared field by field.
std::vector<std::pair<std::string, std::string>> Snapshot(const DataManager& d) {
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    // The auto parameter lets one helper turn integer fields of different widths into text through
    // std::to_string.
    auto i = [](auto v) { return std::to_string(v); };
    // trainingStartTime is not in this list: an unset one takes the moment of loading, so two
    // loads need not agree on it. A new persisted field has to be added here by hand, or the
    // restart comparison will not notice that it was lost.
    return {{"SelectedLanguage", i(d.SelectedLanguage)},
            {"seOff", i(d.seOff)},
            {"bgmOff", i(d.bgmOff)},
            {"playCount", i(d.playCount)},
            {"showInterstitialCount", i(d.showInterstitialCount)},
            {"UserID", d.UserID},
            {"userPW", d.userPW},
            {"adsFree", i(d.adsFree)},
            {"adsRewardFree", i(d.adsRewardFree)},
            {"BannerCount", i(d.BannerCount)},
            {"InsteCount", i(d.InsteCount)},
            {"CountAdReward", i(d.CountAdReward)},
            {"charaSelectNum", i(d.charaSelectNum)},
            {"trainingFlag", b(d.trainingFlag)},
            {"trainingTime", i(d.trainingTime)},
            {"trainingPoints", d.trainingPoints},
            {"parameter", d.parameter},
            {"parameterMax", d.parameterMax},
            {"bestTime", i(d.bestTime)},
            {"timeAttackClearData", d.timeAttackClearData},
            {"charaLockData", d.charaLockData},
            {"coin", i(d.coin)},
            {"buttonType", i(d.buttonType)},
            {"netVSResult", d.netVSResult},
            {"selectedColor", d.selectedColor},
            {"flagCheat", b(d.flagCheat)},
            {"drink", i(d.drink)},
            {"usedDrinks", i(d.usedDrinks)},
            {"goSupports", i(d.goSupports)},
            {"tutorialMode", i(d.tutorialMode)},
            {"useGoSupportSetting", b(d.useGoSupportSetting)},
            {"isOnTrainingAlert", b(d.isOnTrainingAlert)},
            {"finalLevelFlag", i(d.finalLevelFlag)},
            {"sLastLoginDateYYYYMMDD", d.sLastLoginDateYYYYMMDD},
            {"comboLogin", i(d.comboLogin)},
            {"discountFlagStr", d.discountFlagStr},
            {"DayRewardDrinkEnd", i(d.DayRewardDrinkEnd)},
            {"RatioRewardTraining", i(d.RatioRewardTraining)},
            {"LastSelectedTimeRanking100orMe", i(d.LastSelectedTimeRanking100orMe)},
            {"LastSelectedWinRanking100orMe", i(d.LastSelectedWinRanking100orMe)},
            {"LastSentBestTime", i(d.LastSentBestTime)},
            {"LastSentBestTimeFlag", b(d.LastSentBestTimeFlag)},
            {"LastSentVsWins", i(d.LastSentVsWins)},
            {"LastSentVsWinsFlag", b(d.LastSentVsWinsFlag)}};
}

}  // namespace

TEST(Profile, FirstLaunchWritesTheMarkerAndARestartReadsBackTheNewProfile) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> first;
    {
        TestApp app(At(dir.path()));
        app.Boot();
        // An ASSERT rather than an EXPECT, because the lines below dereference the pointer and the
        // test must stop here if it is null.
        ASSERT_NE(DataManager::Instance, nullptr);
        EXPECT_EQ(app.world.plainPrefs().GetInt(DataManager::KeyDataSaved, 0), 1);
        EXPECT_TRUE(app.LogContains("New Data"));
        // Taken as copied text inside the scope, since the DataManager it reads goes away with the
        // app.
        first = Snapshot(*DataManager::Instance);
    }
    EXPECT_EQ(DataManager::Instance, nullptr);
    TestApp again(At(dir.path()));
    again.Boot();
    ASSERT_NE(DataManager::Instance, nullptr);
    // The same message that marked the first launch must be missing now, which shows that the
    // second launch loaded the stored profile instead of building equal defaults again.
    EXPECT_FALSE(again.LogContains("New Data"));
    auto second = Snapshot(*DataManager::Instance);
    // Equal sizes are required before the loop, which indexes both lists with one counter.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << first[i].first;

    // The first-launch values themselves.
    const DataManager& d = *DataManager::Instance;
    // These checks read the second launch's instance, so the values have been through storage and
    // back, not just through the code that creates a profile.
    EXPECT_TRUE(d.useGoSupportSetting);
    EXPECT_EQ(d.buttonType, 1);
    EXPECT_EQ(d.tutorialMode, 1);
    EXPECT_EQ(d.RatioRewardTraining, 100);
    EXPECT_EQ(d.LastSelectedTimeRanking100orMe, 1);
    EXPECT_EQ(d.LastSelectedWinRanking100orMe, 1);
    EXPECT_EQ(d.sLastLoginDateYYYYMMDD, "0");
    EXPECT_EQ(d.trainingPoints, DataManager::kNewTrainingPoints);
    EXPECT_EQ(d.parameter, DataManager::kNewParameter);
    EXPECT_EQ(d.parameterMax, DataManager::kNewParameterMax);
    EXPECT_EQ(d.timeAttackClearData, "1,0,0,0,0,0");
    EXPECT_EQ(d.charaLockData, "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(d.netVSResult, "0,0");
    EXPECT_EQ(d.selectedColor, DataManager::kNewSelectedColor);
    EXPECT_EQ(d.discountFlagStr, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_FALSE(d.flagCheat);
    EXPECT_EQ(d.UserID, "");
}

TEST(Profile, AFlushedValueSurvivesSigkillAndAnUnflushedOneDoesNot) {
    TempDir dir;
    { TestApp(At(dir.path())).Boot(); }  // a profile exists
    // The child works on the same directory in its own process. SIGKILL cannot be caught and runs
    // no destructors, so nothing gets a chance to save on the way out, and the child never reaches
    // the parent's checks.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TestApp app(At(dir.path()));
        app.Boot();
        DataManager::Instance->AddCoin(500);          // flushed at once
        DataManager::Instance->SetButtonType(3);      // written, not flushed
        DataManager::Instance->SetCharaSelectNum(2);  // written, not flushed
        raise(SIGKILL);
        // Reached only if raise returns; the child then exits normally and the parent's
        // WIFSIGNALED check fails, so a missed kill cannot pass as a crash.
        _exit(1);
    }
    int status = 0;
    // Waits for the child to end, so the parent does not open the directory while the child is
    // still writing to it.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Tells the intended kill from another fatal signal, such as a segmentation fault during the
    // child's Boot, which would also satisfy WIFSIGNALED.
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    TestApp after(At(dir.path()));
    after.Boot();
    EXPECT_EQ(DataManager::Instance->coin, 500);
    // 1 and 0 are the values from before the child ran. Its 3 and 2 had been written but not
    // flushed, so they are gone, while the 500 coins reached the disk.
    EXPECT_EQ(DataManager::Instance->buttonType, 1);
    EXPECT_EQ(DataManager::Instance->charaSelectNum, 0);
}

TEST(Profile, LanguageFollowsTheSystemUntilOneIsStored) {
    struct Case {
        engine::SystemLanguage system;
        int stored;  // -1: none stored
        int expected;
    };
    // 1 is Japanese and 0 is the choice for the other systems. The last two rows set the stored
    // value against the system language to show that the stored one wins: a Japanese system with 0
    // stored gives 0.
    const Case cases[] = {{engine::SystemLanguage::Japanese, -1, 1},
                          {engine::SystemLanguage::English, -1, 0},
                          {engine::SystemLanguage::Other, -1, 0},
                          {engine::SystemLanguage::Japanese, 0, 0},
                          {engine::SystemLanguage::English, 1, 1}};
    for (const Case& c : cases) {
        TempDir dir;
        TestAppOptions o = At(dir.path());
        o.language = c.system;
        TestApp app(o);
        // The choice must be in the store before Boot reads it. With -1 the key is left absent,
        // which differs from storing 0, a real language choice.
        if (c.stored >= 0) {
            app.world.securePrefs().SetInt(DataManager::KeySelectedLanguage, c.stored);
            app.world.securePrefs().Save();
        }
        app.Boot();
        EXPECT_EQ(DataManager::Instance->SelectedLanguage, c.expected)
            << "system " << static_cast<int>(c.system) << " stored " << c.stored;
        EXPECT_EQ(DataManager::Instance->IsJP(), c.expected == 1);
    }
}

TEST(Profile, LastLaunchIsStoredAsAnInstantAndSurvivesAChangeOfZone) {
    TempDir dir;
    std::int64_t stored = 0;
    {
        TestAppOptions o = At(dir.path());
        o.zone = "Asia/Tokyo";
        // Noon local time in Tokyo, nine hours ahead of universal time, so the stored instant
        // should decode to 03:00.
        o.localStart = {2023, 10, 2, 12, 0, 0};
        TestApp app(o);
        app.Boot();
        std::string text =
            app.world.securePrefs().GetString(DataManager::KeyLastLaunchDatetime, "");
        stored = std::stoll(text);
        EXPECT_LT(stored, 0) << "bit 63 set makes the decimal negative";
        // 12:00 in Tokyo is 03:00 universal time; the first frame moved the clock on a little.
        std::int64_t utc = 0;
        ASSERT_TRUE(profile::DecodeLocalBinary(stored, utc));
        // CivilFromTicks is given universal ticks here and applies no zone, so hour 3 proves that
        // the stored form was turned back into an instant.
        engine::CivilTime c = engine::CivilFromTicks(utc);
        EXPECT_EQ(c.year, 2023);
        EXPECT_EQ(c.hour, 3);
        EXPECT_EQ(c.minute, 0);
        // Encoding the decoded instant must give back the identical number, so no ticks are lost
        // in either direction.
        EXPECT_EQ(profile::EncodeLocalBinary(utc), stored);
    }
    std::int64_t launchUtc = 0;
    ASSERT_TRUE(profile::DecodeLocalBinary(stored, launchUtc));
    struct Zone {
        const char* name;
        int expectedHour;  // the launch instant, 03:00 universal on 2 October 2023, in that zone
    };
    // In early October Berlin is two hours ahead of universal time and New York four behind, so
    // 03:00 becomes 05:00 in Berlin and 23:00 on the previous day in New York.
    for (const Zone z :
         {Zone{"Asia/Tokyo", 12}, Zone{"Europe/Berlin", 5}, Zone{"America/New_York", 23}}) {
        engine::FakeClock zoneClock(launchUtc, z.name);
        EXPECT_EQ(engine::CivilFromTicks(zoneClock.UtcToLocal(launchUtc)).hour, z.expectedHour)
            << z.name;
        // The next launch in another zone compares instants: half a second later is fine, two
        // seconds earlier is a clock set back. Reading the stored form as a wall time would
        // be hours off and get both wrong.
        for (const auto& [offset, flagged] : {std::pair{0.5, false}, std::pair{-2.0, true}}) {
            // Each run gets its own copy of the first launch's files. Boot writes to its
            // directory, and a raised cheat flag is saved, so a shared directory would carry one
            // run's result into the next.
            TempDir copy;
            std::filesystem::copy(dir.path(), copy.path(),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
            TestAppOptions o = At(copy.path());
            o.zone = z.name;
            TestApp app(o);
            // Boot's first frame moves the clock on, so one sixtieth of a second is taken off
            // beforehand. For 0.5 the clock is set about 0.483 s after the stored launch, for -2.0
            // about 2.017 s before it.
            app.clock->SetUtc(launchUtc +
                              static_cast<std::int64_t>(offset * engine::kTicksPerSecond) -
                              static_cast<std::int64_t>(engine::kTicksPerSecond / 60));
            app.Boot();
            EXPECT_EQ(DataManager::Instance->flagCheat, flagged) << z.name << " " << offset;
        }
    }
}

TEST(Profile, ClockSetBackBetweenLaunchesRaisesTheSavedCheatFlag) {
    struct Case {
        double backSeconds;
        bool flagged;
    };
    // Half a second back is tolerated and two seconds are not, so the tolerance lies between these
    // two values.
    for (const Case c : {Case{0.5, false}, Case{2.0, true}}) {
        TempDir dir;
        std::int64_t firstUtc = 0;
        {
            TestApp app(At(dir.path()));
            app.Boot();
            // Read after Boot, so the step back is measured from where the first launch left the
            // clock, not from where it started.
            firstUtc = app.clock->UtcNowTicks();
        }
        TestApp app(At(dir.path()));
        app.clock->SetUtc(firstUtc -
                          static_cast<std::int64_t>(c.backSeconds * engine::kTicksPerSecond));
        app.Boot();
        EXPECT_EQ(DataManager::Instance->flagCheat, c.flagged) << c.backSeconds;
        // The flag must also be in the store and not just in memory, so that it outlasts this
        // launch.
        EXPECT_EQ(app.world.securePrefs().GetInt(DataManager::KeyFlagCheat, 0), c.flagged ? 1 : 0);
    }
}

TEST(Profile, FirstLaunchBeforeTheReleaseDateIsFlagged) {
    TestAppOptions o;
    // Noon on 30 September 2023 must be flagged, whereas the zone test launches on 2 October 2023
    // without a flag.
    o.localStart = {2023, 9, 30, 12, 0, 0};
    TestApp app(o);
    app.Boot();
    EXPECT_TRUE(DataManager::Instance->flagCheat);
    EXPECT_EQ(app.world.securePrefs().GetInt(DataManager::KeyFlagCheat, 0), 1);
}

TEST(Profile, MissingLastLaunchTakesNowBeforeTheCheck) {
    TempDir dir;
    { TestApp(At(dir.path())).Boot(); }
    {
        // This app is never booted. It serves only to edit the store, because a Boot here would
        // load the profile and record a launch again.
        TestApp app(At(dir.path()));
        app.world.securePrefs().DeleteKey(DataManager::KeyLastLaunchDatetime);
        app.world.securePrefs().Save();
    }
    TestApp app(At(dir.path()));
    app.clock->SetLocal({2020, 1, 1, 0, 0, 0});  // would be flagged by the release date anyway
    app.clock->SetLocal({2024, 4, 1, 12, 0, 0});
    app.Boot();
    // With the stored time missing, the present moment takes its place, so the clock is compared
    // with itself and no step back is found.
    EXPECT_FALSE(DataManager::Instance->flagCheat);
    // The same launch writes the key again, which gives the next one a time to compare with.
    EXPECT_FALSE(app.world.securePrefs().GetString(DataManager::KeyLastLaunchDatetime, "").empty());
}

TEST(Profile, UnsetTrainingStartLoadsAsTheLoadMoment) {
    TempDir dir;
    { TestApp(At(dir.path())).Boot(); }
    TestApp app(At(dir.path()));
    app.clock->SetLocal({2024, 5, 6, 7, 8, 9});
    app.Boot();
    // The ticks are split up without a zone conversion and are expected to show the local time set
    // above. Seconds are left unchecked because booting moves the clock on.
    engine::CivilTime c = engine::CivilFromTicks(DataManager::Instance->trainingStartTime);
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.month, 5);
    EXPECT_EQ(c.day, 6);
    EXPECT_EQ(c.hour, 7);
    EXPECT_EQ(c.minute, 8);
    EXPECT_EQ(c.subSecondTicks, 0) << "whole seconds, as the text keeps them";
}

TEST(Profile, TrainingStartKeepsWholeSecondsAcrossARestart) {
    TempDir dir;
    std::int64_t started = 0;
    {
        TestApp app(At(dir.path()));
        app.Boot();
        app.clock->SetLocal({2024, 6, 1, 10, 20, 30});
        // The clock now stands at 10:20:30.75. The expected second is 30, so the fraction is cut
        // off and not rounded up to 31.
        app.clock->Advance(0.75);
        DataManager::Instance->SetTrainingStart(60);
        // This is the value in memory before the restart. It has to equal the reloaded one, so the
        // fraction must be dropped when the start is set, not just when it is written as text.
        started = DataManager::Instance->trainingStartTime;
    }
    TestApp app(At(dir.path()));
    app.Boot();
    EXPECT_EQ(DataManager::Instance->trainingStartTime, started);
    EXPECT_EQ(DataManager::Instance->trainingTime, 60);
    EXPECT_EQ(engine::CivilFromTicks(started).second, 30);
}

TEST(Profile, ADamagedListFallsBackToItsFirstLaunchValue) {
    TempDir dir;
    { TestApp(At(dir.path())).Boot(); }
    {
        TestApp app(At(dir.path()));
        // Two kinds of damage are tried together: a parameter list whose groups do not parse, and
        // a key that is missing altogether. Both must end in the first-launch value.
        app.world.securePrefs().SetString(DataManager::KeyParameter, "30,20/garbage");
        app.world.securePrefs().DeleteKey(DataManager::KeyCharaLockData);
        app.world.securePrefs().Save();
    }
    TestApp app(At(dir.path()));
    app.Boot();
    EXPECT_EQ(DataManager::Instance->parameter, DataManager::kNewParameter);
    EXPECT_EQ(DataManager::Instance->charaLockData, DataManager::kNewCharaLockData);
    EXPECT_TRUE(app.LogContains("unreadable"));
}

TEST(Profile, StatisticTablesChangeOnlyTheGroupAsked) {
    TestApp app;
    app.Boot();
    DataManager& d = *DataManager::Instance;
    // The first group of a new profile is 30,20,20,23 and HP is its fourth number, hence 23.
    EXPECT_EQ(d.GetCharaParameter(0, ParameterType::HP), 23);
    EXPECT_EQ(d.GetCharaParameterMax(15, ParameterType::MaxSpeed), 100);
    auto before = profile::Split(d.parameter, '/');
    // Brake is the third number of a group, so group 2 goes from 40,30 and 50 around the old value
    // to 40,30,41,50.
    d.SetCharaParameter(2, ParameterType::Brake, 41);
    auto after = profile::Split(d.parameter, '/');
    ASSERT_EQ(after.size(), 16u);
    for (std::size_t g = 0; g < 16; ++g) {
        if (g == 2)
            EXPECT_EQ(after[g], "40,30,41,50");
        else
            EXPECT_EQ(after[g], before[g]) << g;
    }
    EXPECT_EQ(app.world.securePrefs().GetString(DataManager::KeyParameter, ""), d.parameter)
        << "flushed";
}

TEST(Profile, AppearanceEntries) {
    TestApp app;
    app.Boot();
    DataManager& d = *DataManager::Instance;
    // An appearance entry is either a short number such as 1 or a list of colours. Colours are
    // separated by slashes, their channels by commas, and whole entries by the bar that the last
    // check splits on.
    EXPECT_EQ(d.GetColorDataString(10), "1");
    EXPECT_EQ(d.GetColorDataString(8),
              "1.000,1.000,1.000/1.000,1.000,1.000/1.000,1.000,1.000/1.000,1.000,1.000/"
              "1.000,1.000,1.000");
    EXPECT_EQ(d.GetColorDataString(15), "1.000,1.000,1.000");
    d.SetColorString(11, "2");
    EXPECT_EQ(d.GetColorDataString(11), "2");
    EXPECT_EQ(d.GetColorDataString(10), "1");
    // Still eight entries after the write, so setting entry 11 replaced a part and did not append
    // one.
    EXPECT_EQ(profile::Split(d.selectedColor, '|').size(), 8u);
}

TEST(ProfileCodec, SplitJoinAndParse) {
    // Empty parts count: two commas in a row give an empty middle part, and empty text gives one
    // part, not none.
    EXPECT_EQ(profile::Split("a,,b", ',').size(), 3u);
    EXPECT_EQ(profile::Split("", ',').size(), 1u);
    EXPECT_EQ(profile::Join({"1", "2", "3"}, '/'), "1/2/3");
    EXPECT_EQ(profile::Join({}, '/'), "");
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // 2147483647 is the largest 32-bit int; one more must be refused, not wrapped. Spaces, a plus
    // sign and trailing letters are refused too, so the whole text has to be a number.
    for (const Case c :
         {Case{"0", true, 0}, Case{"-7", true, -7}, Case{"2147483647", true, 2147483647},
          Case{"2147483648", false, 0}, Case{"", false, 0}, Case{" 1", false, 0},
          Case{"1x", false, 0}, Case{"+1", false, 0}, Case{"20231001", true, 20231001}}) {
        int v = 0;
        EXPECT_EQ(profile::ParseInt(c.text, v), c.ok) << c.text;
        // The output is compared only on success, so the test makes no promise about its value
        // after a failure.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(profile::ElementInt("5,6,7", 2), 7);
    // An index past the end reads as 0, and the replacement below leaves the list unchanged
    // instead of lengthening it.
    EXPECT_EQ(profile::ElementInt("5,6,7", 9), 0);
    EXPECT_EQ(profile::ElementInt("", 0), 0);
    // Only the element asked for is rewritten. Parsing and printing the whole list would turn 06
    // into 6.
    EXPECT_EQ(profile::ReplaceElementInt("5,06,7", 0, 9), "9,06,7")
        << "other elements keep their text";
    EXPECT_EQ(profile::ReplaceElementInt("5,6", 5, 9), "5,6");
    EXPECT_EQ(profile::FormatChannel(1.0f), "1.000");
    EXPECT_EQ(profile::FormatChannel(0.5f), "0.500");
}

TEST(ProfileCodec, LocalBinaryFormRejectsOtherForms) {
    std::int64_t utc = 0;
    EXPECT_FALSE(profile::DecodeLocalBinary(12345, utc)) << "bit 63 clear";
    // Here bits 63 and 62 are both set. Together with the row above, this leaves the pattern with
    // bit 63 set and bit 62 clear as the accepted one.
    EXPECT_FALSE(profile::DecodeLocalBinary(static_cast<std::int64_t>(0xC000000000000001ull), utc))
        << "bit 62 set";
    std::int64_t t = engine::TicksFromCivil({2023, 10, 1, 3, 0, 0});
    ASSERT_TRUE(profile::DecodeLocalBinary(profile::EncodeLocalBinary(t), utc));
    EXPECT_EQ(utc, t);
}

TEST(ProfileTable, EachKeyOnceAndEachFieldOnce) {
    const auto& table = profile::ProfileTable();
    std::set<std::string> keys;
    for (std::size_t a = 0; a < table.size(); ++a) {
        const profile::ProfileEntry& e = table[a];
        // insert reports false when the key is already in the set, which is how a duplicate shows
        // up.
        EXPECT_TRUE(keys.insert(e.key).second) << e.key;
        // Starting after a compares each pair once and keeps a row from being compared with
        // itself.
        for (std::size_t b = a + 1; b < table.size(); ++b) {
            // The field is a variant of member types. Visiting two of them calls the lambda with
            // every pairing, and if constexpr drops the comparison where the types differ, since
            // it need not compile there.
            const bool same = std::visit(
                [](auto x, auto y) {
                    if constexpr (std::is_same_v<decltype(x), decltype(y)>)
                        return x == y;
                    else
                        return false;
                },
                e.field, table[b].field);
            EXPECT_FALSE(same) << e.key << " and " << table[b].key << " hold one field";
        }
        // A fallback must pass its own row's validity check, otherwise the value that replaces a
        // damaged list would itself count as damaged on the next load.
        if (e.listFallback) {
            ASSERT_NE(e.listValid, nullptr) << e.key;
            EXPECT_TRUE(e.listValid(e.listFallback)) << e.key << ": its fallback must read";
        }
    }
}
