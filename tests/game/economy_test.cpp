// The profile's rules: currencies with their clamps, the ladder and the final level, records,
// the login-day counter and the default player name.
#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "game/profile/DataManager.h"
#include "support/TestApp.h"

using testing_support::TestApp;

namespace {
// A booted application together with its profile. The app must stay declared before the reference,
// because members are initialised in declaration order and Boot needs a constructed app.
// DataManager::Instance is read only after booting.
struct Booted {
    TestApp app;
    DataManager& d;
    Booted() : d(Boot(app)) {}
    static DataManager& Boot(TestApp& a) {
        a.Boot();
        return *DataManager::Instance;
    }
};
}  // namespace

TEST(Economy, LadderOpensLevelsInOrderThenTheFinalLevel) {
    Booted b;
    DataManager& d = b.d;
    // Six comma-separated entries, one for each level from 0 to 5: 2 is cleared, 1 is open and 0
    // is locked.
    d.timeAttackClearData = "2,2,2,2,2,1";
    // Level 5 is the last entry, so there is no next one to open. The final level's flag is
    // untouched by this call and moves from 0 to 1 only in the separate check below, once all six
    // entries are 2.
    d.SetTimeAttackDataClear(5);
    EXPECT_EQ(d.timeAttackClearData, "2,2,2,2,2,2");
    EXPECT_EQ(d.finalLevelFlag, 0);
    d.CheckAllLevelClearedAndSetOpenFinalLevel();
    EXPECT_EQ(d.finalLevelFlag, 1);
    EXPECT_TRUE(d.IsFinalLevelOpened());
    // Level 6 has no entry in the string; its state is read from, and written to, finalLevelFlag
    // with the same meaning of 1 and 2.
    EXPECT_EQ(d.GetTimeAttackDataClearNum(6), 1);
    d.SetTimeAttackDataClear(6);
    EXPECT_EQ(d.finalLevelFlag, 2);
    EXPECT_TRUE(d.IsFinalLevelCleared());
    // The final level is cleared as well by now, yet the count is 6, so it covers the ladder
    // alone.
    EXPECT_EQ(d.NumOfTimeAttackDataCleared(), 6);

    d.timeAttackClearData = "2,2,2,1,0,0";
    d.SetTimeAttackDataClear(2);
    EXPECT_EQ(d.timeAttackClearData, "2,2,2,1,0,0") << "an open next level stays open";
    // Clearing level 3 turns its 1 into 2 and raises the locked level 4 from 0 to 1. Level 5 stays
    // locked, since one clear opens one level.
    d.SetTimeAttackDataClear(3);
    EXPECT_EQ(d.timeAttackClearData, "2,2,2,2,1,0");
    EXPECT_TRUE(d.CheckTimeAttackDataOpen(4));
    EXPECT_FALSE(d.CheckTimeAttackDataOpen(5));
    // The setter also writes the string to the secure preferences, so progress does not wait for a
    // later save.
    EXPECT_EQ(b.app.world.securePrefs().GetString(DataManager::KeyTimeAttackClearData, ""),
              "2,2,2,2,1,0");
}

TEST(Economy, WholeLadderFromANewProfile) {
    Booted b;
    DataManager& d = b.d;
    for (int level = 0; level < 6; ++level) {
        // From level 1 on, this holds only because the previous round's clear opened the level.
        // The final level opens in the last round, after level 5.
        EXPECT_TRUE(d.CheckTimeAttackDataOpen(level)) << level;
        EXPECT_FALSE(d.CheckTimeAttackDataClear(level)) << level;
        d.SetTimeAttackDataClear(level);
        d.CheckAllLevelClearedAndSetOpenFinalLevel();
        EXPECT_EQ(d.IsFinalLevelOpened(), level == 5) << level;
    }
    EXPECT_EQ(d.timeAttackClearData, "2,2,2,2,2,2");
    d.SetTimeAttackDataClear(6);
    d.CheckAllLevelClearedAndSetOpenFinalLevel();
    EXPECT_EQ(d.finalLevelFlag, 2) << "a cleared final level is not lowered back to open";
}

TEST(Economy, BestTimeIsStrictlyBetter) {
    Booted b;
    DataManager& d = b.d;
    struct Case {
        float stored;
        float now;
        bool better;
    };
    // Stored times of 0 and 0.99 count as no record, so even a slower 30.0 beats 0.99. Real
    // records need a strictly lower time: 12.5 against 12.5 is no improvement, against 12.6 it is.
    for (const Case c :
         {Case{0.0f, 12.5f, true}, Case{12.5f, 12.5f, false}, Case{12.6f, 12.5f, true},
          Case{0.99f, 30.0f, true}, Case{11.0f, 12.0f, false}}) {
        d.bestTime = c.stored;
        EXPECT_EQ(d.CheckBestTime(c.now), c.better) << c.stored << " vs " << c.now;
    }
}

TEST(Economy, SpendingClampsAtZero) {
    Booted b;
    DataManager& d = b.d;
    d.AddCoin(100);
    // 100 - 250 would be -150; the balance stops at 0 and that is also what gets stored. The
    // default of -1 tells a stored 0 from a key that was never written.
    d.UseCoin(250);
    EXPECT_EQ(d.coin, 0);
    EXPECT_EQ(b.app.world.securePrefs().GetInt(DataManager::KeyCoin, -1), 0);

    d.drink = 0;
    d.usedDrinks = 3;
    d.UseDrink();
    EXPECT_EQ(d.drink, 0);
    EXPECT_EQ(d.usedDrinks, 3) << "a drink that was not there is not counted as used";
    d.AddDrink(2);
    // With two drinks in stock the use is real: the stock goes from 2 to 1 and the counter from 3
    // to 4.
    d.UseDrink();
    EXPECT_EQ(d.drink, 1);
    EXPECT_EQ(d.usedDrinks, 4);

    d.goSupports = 1;
    d.useGoSupportSetting = true;
    // Using the last support leaves the setting on. Only the next attempt, with nothing left,
    // switches it off.
    d.UseGoSupport();
    EXPECT_EQ(d.goSupports, 0);
    EXPECT_TRUE(d.useGoSupportSetting);
    d.UseGoSupport();
    EXPECT_EQ(d.goSupports, 0);
    EXPECT_FALSE(d.useGoSupportSetting);
}

TEST(Economy, DrinkExchangeGivesPointsAndSendsARecord) {
    Booted b;
    DataManager& d = b.d;
    d.UserID = "77";
    d.drink = 25;
    // Trades 20 drinks for 30000 training points of character 3, which leaves 25 - 20 = 5.
    d.AddTrainingPointsUsingDrink20(3);
    EXPECT_EQ(d.GetTrainingPoints(3), 30000);
    EXPECT_EQ(d.drink, 5);
    // The record is looked for after one frame. The count is asserted first because Last needs at
    // least one request.
    b.app.RunFrames(1);
    ASSERT_GT(b.app.http->Count(), 0u);
    const auto& r = b.app.http->Last();
    EXPECT_NE(r.url.find("drinklog.php"), std::string::npos);
    EXPECT_EQ(r.Field("amt").value_or(""), "20");
    EXPECT_EQ(r.Field("diu").value_or(""), "77");
}

TEST(Economy, LoginDaysCountAcrossDaysAndAWeek) {
    Booted b;
    DataManager& d = b.d;
    // Moves the local clock to nine in the morning of the given day in April, so only the date
    // differs between calls.
    auto at = [&](int day) { b.app.clock->SetLocal({2024, 4, day, 9, 0, 0}); };
    at(1);
    // The result is 0 on the first day, the running count on each later new day, and -1 when the
    // day has already been counted.
    EXPECT_EQ(d.NumberOfLogin(), 0) << "first launch ever";
    EXPECT_EQ(d.NumberOfLogin(), -1) << "again the same day";
    at(2);
    EXPECT_EQ(d.NumberOfLogin(), 1);
    EXPECT_EQ(d.NumberOfLogin(), -1);
    at(9);
    EXPECT_EQ(d.NumberOfLogin(), 2) << "missed days do not reset the count";
    // Day 5 lies before the last counted day, 9. The call counts nothing and leaves the stored
    // date and the count of 2 as they were, so setting the clock back earns no extra day.
    at(5);
    EXPECT_EQ(d.NumberOfLogin(), -1) << "a clock before the last counted day";
    EXPECT_EQ(d.sLastLoginDateYYYYMMDD, "20240409");
    EXPECT_EQ(b.app.world.securePrefs().GetInt(DataManager::KeyLoginCombo, -1), 2);
}

TEST(Economy, DummyUserNames) {
    struct Case {
        int uid;
        const char* name;
    };
    // The number is written in base 36 with digits 0-9 and A-Z, padded to six places. For example
    // 12345 = 9*1296 + 18*36 + 33, which gives 9, I, X. The largest int still fits in six places.
    for (const Case c :
         {Case{0, "User-000000"}, Case{1, "User-000001"}, Case{35, "User-00000Z"},
          Case{36, "User-000010"}, Case{12345, "User-0009IX"}, Case{2147483647, "User-ZIK0ZJ"}})
        EXPECT_EQ(DataManager::DummyUserName(c.uid), c.name) << c.uid;
}

TEST(Economy, VersusRecord) {
    Booted b;
    DataManager& d = b.d;
    // The first number counts matches and the second wins. A result of 0 raises only the first, a
    // result of 1 raises both.
    d.netVSResult = "3,1";
    d.SetNetVSResult(0);
    EXPECT_EQ(d.netVSResult, "4,1");
    d.SetNetVSResult(1);
    EXPECT_EQ(d.netVSResult, "5,2");
    EXPECT_EQ(d.GetNetVSCount(), 5);
    EXPECT_EQ(d.GetNetVSWinCount(), 2);
}

TEST(Economy, CharactersPricesAndUnlocks) {
    Booted b;
    DataManager& d = b.d;
    EXPECT_EQ(d.GetCharaPrice(7), 200000);
    EXPECT_EQ(d.GetCharaPrice(15), 300000);
    EXPECT_EQ(d.GetXpFor1Pt(15), 1000);
    EXPECT_EQ(d.GetCharCustomType(10), 2);
    EXPECT_TRUE(d.CheckCharaDataLock(3));
    d.UnlockCharaLockData(3);
    EXPECT_FALSE(d.CheckCharaDataLock(3));
    // One character is unlocked in a new profile, and character 3 makes two.
    EXPECT_EQ(d.NumberOfCharaUnlocked(), 2);
    d.AddTrainingPoints(0, 650);
    EXPECT_EQ(d.AffordablePoints(0), 2);
    // A negative amount takes points away again, here exactly down to zero.
    d.AddTrainingPoints(0, -650);
    EXPECT_EQ(d.GetTrainingPoints(0), 0);
    d.SetDiscountValue(4, 30);
    EXPECT_EQ(d.GetDiscountValue(4), 30);
    // The list has one place per character, 16 in all, and only index 4 has changed.
    EXPECT_EQ(b.app.world.securePrefs().GetString(DataManager::KeyDiscount, ""),
              "0,0,0,0,30,0,0,0,0,0,0,0,0,0,0,0");
}

TEST(Economy, ReportedValuesClearTheirConfirmation) {
    Booted b;
    DataManager& d = b.d;
    d.SetLastSentBestTime(12.0f);
    EXPECT_FALSE(d.LastSentBestTimeFlag);
    d.SetLastSentBestTimeFlagOK();
    EXPECT_TRUE(d.LastSentBestTimeFlag);
    // A new value makes the earlier confirmation stale, so the flag drops again until the new
    // value is confirmed in its turn.
    d.SetLastSentBestTime(11.5f);
    EXPECT_FALSE(d.LastSentBestTimeFlag);
    d.SetLastSentVsWins(4);
    d.SetLastSentVsWinsFlagOK();
    // The wins have their own flag, checked here in storage; with a default of 0, the 1 can only
    // come from a write.
    EXPECT_EQ(b.app.world.securePrefs().GetInt(DataManager::KeyLastSentVsWinsFlag, 0), 1);
}
