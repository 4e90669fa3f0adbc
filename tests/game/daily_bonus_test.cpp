// The daily login bonus: the amounts of the seven-slot cycle growing by a tenth of the base per
// cycle (in single precision, so some fall one short), the slots and stamps the dialog shows,
// one grant per calendar day, a missed day, and nothing during the tutorial.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/ui/Ui.h"
#include "game/screens/CurrencyButtons.h"
#include "game/screens/DailyBonusController.h"
#include "game/screens/PopAnimation.h"
#include "support/TitleRig.h"

using namespace engine;
using title_testing::TitleRig;

namespace {

std::array<int, 7> Cycle(int firstDay) {
    std::array<int, 7> v{};
    for (int i = 0; i < 7; ++i)
        v[static_cast<std::size_t>(i)] = DailyBonusController::ValueOfLoginBonus(firstDay + i, i);
    return v;
}

}  // namespace

TEST(DailyBonus, CycleAmounts) {
    using A = std::array<int, 7>;
    EXPECT_EQ(Cycle(0), (A{2000, 1, 1, 4000, 2, 2, 7000})) << "days 1-7";
    EXPECT_EQ(Cycle(7), (A{2200, 1, 1, 4400, 2, 2, 7700})) << "days 8-14";
    EXPECT_EQ(Cycle(28), (A{2800, 1, 1, 5600, 2, 2, 9800})) << "cycle 5";
    EXPECT_EQ(Cycle(35), (A{3000, 1, 1, 6000, 3, 3, 10500})) << "cycle 6";
    EXPECT_EQ(Cycle(70), (A{4000, 2, 2, 8000, 4, 4, 14000})) << "cycle 11";
    EXPECT_EQ(Cycle(77), (A{4200, 2, 2, 8400, 4, 4, 14699})) << "cycle 12, single precision";
    EXPECT_EQ(Cycle(630), (A{20000, 10, 10, 40000, 20, 20, 70000})) << "cycle 91";
    EXPECT_EQ(Cycle(7000), (A{20000, 10, 10, 40000, 20, 20, 70000}))
        << "a long streak stays capped";
    EXPECT_FLOAT_EQ(DailyBonusController::CalcBonusRate(6), 1.0f);
    EXPECT_FLOAT_EQ(DailyBonusController::CalcBonusRate(7), 1.1f);
    EXPECT_EQ(DailyBonusController::RoundText(6, false), "");
    EXPECT_EQ(DailyBonusController::RoundText(7, true), "2周目");
    EXPECT_EQ(DailyBonusController::RoundText(14, false), "round 3");
}

namespace {

struct BonusFixture : ::testing::Test {
    TitleRig rig;
    DailyBonusController* bonus = nullptr;

    void SetUp() override {
        rig.Launch();
        DataManager& d = rig.profile();
        while (d.tutorialMode < 4) d.NextTutorial();
    }
    // A launch on the given day at noon, and the dialog as it stands 0.5 s later.
    void LaunchOn(int day) {
        rig.Launch(CivilTime{2024, 4, day, 12, 0, 0});
        rig.app().RunSeconds(0.6);
        bonus = rig.app().world.FindObjectOfType<DailyBonusController>(true);
    }
    bool Open() { return rig.Active("DailyBonusBody"); }
    bool StampShown(int i) {
        return bonus->imageChecks[static_cast<std::size_t>(i)]->gameObject().activeSelf();
    }
};

}  // namespace

TEST_F(BonusFixture, OneGrantPerDayAndMissedDaysDoNotReset) {
    LaunchOn(2);
    ASSERT_TRUE(Open());
    EXPECT_EQ(rig.profile().coin, 2000);
    EXPECT_EQ(bonus->textValues[0]->text, "2,000");
    EXPECT_EQ(bonus->textRound->text, "");
    EXPECT_TRUE(StampShown(0));
    EXPECT_FALSE(StampShown(1));
    EXPECT_EQ(bonus->imageFrames[0]->color, bonus->colorCurrent);
    EXPECT_TRUE(bonus->imageChecks[0]->isPlaying());
    ASSERT_TRUE(rig.app().Click("ButtonDailyBonusClose"));
    rig.app().RunSeconds(0.5);
    EXPECT_FALSE(Open());

    rig.ReloadTitle();  // the same day: nothing more
    rig.app().RunSeconds(0.6);
    EXPECT_FALSE(Open());
    EXPECT_EQ(rig.profile().coin, 2000);

    LaunchOn(5);  // two days missed: the second login day all the same
    ASSERT_TRUE(Open());
    EXPECT_EQ(rig.profile().goSupports, 1);
    EXPECT_EQ(rig.profile().coin, 2000) << "no coins on the go-support day";
    EXPECT_TRUE(StampShown(0));
    EXPECT_FALSE(bonus->imageChecks[0]->isPlaying()) << "an earlier stamp is already down";
    EXPECT_EQ(bonus->imageFrames[0]->color, bonus->colorFinished);
    EXPECT_EQ(bonus->imageFrames[1]->color, bonus->colorCurrent);
    EXPECT_EQ(bonus->imageFrames[2]->color, bonus->colorNormal);
}

TEST_F(BonusFixture, TheSecondCycleStartsAgainWithHigherAmounts) {
    rig.profile().SetLastLoginDateAndSave(6);  // seven days counted, the last today
    LaunchOn(2);
    ASSERT_TRUE(Open());
    EXPECT_EQ(rig.profile().comboLogin, 7);
    EXPECT_EQ(rig.profile().coin, 2200);
    EXPECT_EQ(bonus->textRound->text, "round 2");
    EXPECT_TRUE(StampShown(0));
    for (int i = 1; i < 7; ++i) EXPECT_FALSE(StampShown(i)) << i;
    EXPECT_EQ(bonus->textValues[6]->text, "7,700");
    // The coin counter is redrawn with its pulse 1.5 s after the grant.
    EXPECT_EQ(rig.title()->coinButton->textCoins->text, "0");
    rig.app().RunSeconds(1.5);
    EXPECT_EQ(rig.title()->coinButton->textCoins->text, "2,200");
}

TEST(DailyBonusTutorial, NotShownAndTheDayNotUsedDuringTheTutorial) {
    TitleRig rig;
    rig.Launch();
    rig.app().RunSeconds(1.0);
    EXPECT_FALSE(rig.Active("DailyBonusBody"));
    EXPECT_EQ(rig.profile().sLastLoginDateYYYYMMDD, "0");
    EXPECT_EQ(rig.profile().coin, 0);
}
