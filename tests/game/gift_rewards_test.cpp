// The training gift chance: 100 % at the first training visit of a day, lowered by the down
// rate after each hit (15 without a configuration), never below what the day has used up.
#include <gtest/gtest.h>

#include "engine/DateTime.h"
#include "support/TitleRig.h"

using title_testing::TitleRig;

TEST(GiftRewards, TrainingChanceStartsFullEachDayAndDropsWithEachHit) {
    TitleRig rig;
    rig.Launch();
    DataManager& d = rig.profile();
    AppManager& am = *AppManager::Instance;
    EXPECT_TRUE(am.IsHitGiftRewardAdTraining()) << "the first visit of a day always hits";
    EXPECT_EQ(d.RatioRewardTraining, 85);
    EXPECT_EQ(d.DayRewardDrinkEnd, engine::DayOfYear(d.NowLocal()));
    d.SetRatioRewardTraining(200);  // every draw hits
    EXPECT_TRUE(am.IsHitGiftRewardAdTraining());
    EXPECT_EQ(d.RatioRewardTraining, 185);
    d.SetRatioRewardTraining(-5);  // below zero: never, until the next day
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(am.IsHitGiftRewardAdTraining());
    EXPECT_EQ(d.RatioRewardTraining, -5);

    rig.app().clock->Advance(24 * 3600);
    EXPECT_TRUE(am.IsHitGiftRewardAdTraining()) << "a new day starts at 100 again";
    EXPECT_EQ(d.RatioRewardTraining, 85);
}
