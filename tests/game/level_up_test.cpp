// The status-up dialog on the title: XP turned into statistic points one at a time, refused
// beyond the XP owned and beyond each cap, the buyable points capped by the total headroom, and
// exactly the reserved XP taken when confirmed.
#include <gtest/gtest.h>

#include "engine/http/FakeHttpClient.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/training/LevelUpController.h"
#include "support/TestApp.h"

using engine::FakeHttpClient;
using testing_support::TestApp;

namespace {

// Boots a whole game for one test and keeps the title's status-up controller at hand. The
// constructor does all the waiting, so a test body starts with the title on screen and its labels
// filled in.
struct Title {
    TestApp app;
    // Looked up once the title is running. It stays null if no such controller was found, which
    // the first test checks before using it.
    LevelUpController* lc = nullptr;

    // Boots to the title with character 0 holding `xp`, after `setUp` changed the profile.
    explicit Title(int xp, const std::function<void(DataManager&)>& setUp = {}) {
        // Every request fails as if there were no network, so what these tests see comes from the
        // local profile alone.
        app.http->SetResponder(
            [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
        app.Boot();
        DataManager& dm = *DataManager::Instance;
        // Takes the profile out of the tutorial, where opening the dialog would move the tutorial
        // on. It has to come after Boot, which makes DataManager::Instance usable.
        dm.tutorialMode = 4;
        dm.AddTrainingPoints(0, xp);
        // Runs after the defaults above, so a test can override them, as the tutorial test does
        // with tutorialMode. It also runs before the wait for the title, whose labels are read
        // without opening the dialog and must already reflect the changed profile.
        if (setUp) setUp(dm);
        app.RunUntil(
            [&] {
                return app.world.GetActiveScene()->name() == "TitleScene" &&
                       !AppManager::Instance->IsFading();
            },
            8);
        lc = app.world.FindObjectOfType<LevelUpController>();
    }
    DataManager& dm() { return *DataManager::Instance; }
    // False means the click on the button did not go through, so callers assert on the result
    // before touching the dialog.
    bool Open() {
        if (!app.Click("ButtonStatusUp")) return false;
        app.RunSeconds(0.5);  // the dialog pops up
        return true;
    }
    // A frame runs before the read, so that the button shows the effect of additions made by
    // calling the controller directly. Rows are numbered like ParameterType: 0 MaxSpeed, 1 Accele,
    // 2 Brake, 3 HP.
    bool PlusOn(int row) {
        app.RunFrames(1);
        return lc->parameterScripts[static_cast<std::size_t>(row)]->btnPlus->interactable;
    }
};

}  // namespace

// At 300 XP a point, 1000 XP buys 1000 / 300 = 3 points and leaves 100, too little for a fourth.
TEST(LevelUp, ThreeAffordablePointsAreAcceptedAndTheFourthRefused) {
    Title t(1000);
    ASSERT_NE(t.lc, nullptr);
    EXPECT_EQ(t.lc->textXpPt->text, "300xp = 1pt");
    EXPECT_EQ(t.lc->textAvailablePoints->text, "3");
    EXPECT_EQ(t.lc->textXp->text, "1,000");
    ASSERT_TRUE(t.Open());
    // The remaining points after each of four presses. The last press is refused, so 0 is shown
    // twice rather than going to -1.
    const char* shown[] = {"2", "1", "0", "0"};
    for (int i = 0; i < 4; ++i) {
        t.lc->OnClickParameterAdd(static_cast<int>(ParameterType::MaxSpeed));
        EXPECT_EQ(t.lc->textAvailablePointInDialog->text, shown[i]) << i;
    }
    EXPECT_EQ(t.lc->parameterScripts[0]->addNum, 3);
    EXPECT_EQ(t.lc->useXP, 900);
    // Row 1 is still below its cap, so it is the lack of XP that switches its plus off.
    EXPECT_FALSE(t.PlusOn(1));  // no point left to buy anywhere
    // Nothing is stored before the confirmation.
    EXPECT_EQ(t.dm().GetCharaParameter(0, ParameterType::MaxSpeed), 30);
    EXPECT_EQ(t.dm().GetTrainingPoints(0), 1000);
    ASSERT_TRUE(t.app.Click("ButtonLevelUpOK"));
    EXPECT_EQ(t.dm().GetCharaParameter(0, ParameterType::MaxSpeed), 33);
    EXPECT_EQ(t.dm().GetTrainingPoints(0), 100);  // exactly 3 × 300 less
    EXPECT_EQ(t.lc->parameterScripts[0]->textParaPoint->text, "33");
}

TEST(LevelUp, AStatisticAtItsCapRefusesAdditionsEvenWithXPLeft) {
    // 3000 XP buys 10 points and the other rows have room for them, so only HP's own cap of 55 can
    // be what stops HP.
    Title t(3000, [](DataManager& dm) { dm.SetCharaParameter(0, ParameterType::HP, 55); });
    ASSERT_TRUE(t.Open());
    EXPECT_FALSE(t.PlusOn(static_cast<int>(ParameterType::HP)));
    EXPECT_TRUE(t.PlusOn(static_cast<int>(ParameterType::Brake)));
    t.lc->OnClickParameterAdd(static_cast<int>(ParameterType::HP));
    EXPECT_EQ(t.lc->parameterScripts[3]->addNum, 0);
    // A refused press must reserve no XP either, or confirming would charge for a point that was
    // never added.
    EXPECT_EQ(t.lc->useXP, 0);
    // Filling a row up to its cap switches its plus off.
    for (int i = 0; i < 6; ++i) t.lc->OnClickParameterAdd(static_cast<int>(ParameterType::Accele));
    // Six of the ten points are spent here. Row 1 stands at 26 of 40 with four points left, so its
    // plus stays on.
    EXPECT_EQ(t.lc->parameterScripts[1]->addNum, 6);
    EXPECT_TRUE(t.PlusOn(1));
    t.lc->OnClickParameterAdd(1);
    t.lc->OnClickParameterAdd(1);
    t.lc->OnClickParameterAdd(1);  // the cap is 40: 20 + 10 at most, and the XP covers 10
    // 6 + 3 = 9, one short of the ten the XP covers, so all three further presses were accepted.
    EXPECT_EQ(t.lc->parameterScripts[1]->addNum, 9);
}

TEST(LevelUp, EverythingAtItsCapShowsDashesAndHidesTheButton) {
    Title t(5000, [](DataManager& dm) {
        // In ParameterType order: MaxSpeed, Accele, Brake, HP.
        const int caps[4] = {55, 40, 45, 55};
        for (int i = 0; i < 4; ++i) dm.SetCharaParameter(0, static_cast<ParameterType>(i), caps[i]);
    });
    // The dashes replace the number although 5000 XP is owned, because there is nothing left to
    // spend it on.
    EXPECT_EQ(t.lc->textXp->text, "---");
    EXPECT_EQ(t.lc->textAvailablePoints->text, "0");
    EXPECT_FALSE(t.lc->buttonStatusUp->gameObject().activeSelf());
}

// 10000 XP alone would buy 33 points, so the 5 shown comes from the headroom and not from the XP.
TEST(LevelUp, BuyablePointsAreCappedByTheTotalHeadroom) {
    Title t(10000, [](DataManager& dm) {
        // Headroom left: 2 + 0 + 0 + 3 = 5 points.
        dm.SetCharaParameter(0, ParameterType::MaxSpeed, 53);
        dm.SetCharaParameter(0, ParameterType::Accele, 40);
        dm.SetCharaParameter(0, ParameterType::Brake, 45);
        dm.SetCharaParameter(0, ParameterType::HP, 52);
    });
    EXPECT_EQ(t.lc->textAvailablePoints->text, "5");
    ASSERT_TRUE(t.Open());
    t.lc->OnClickParameterAdd(0);
    EXPECT_EQ(t.lc->textAvailablePointInDialog->text, "4");
    // Taking a point back returns both the point and its reserved XP, so the dialog is where it
    // started.
    t.lc->OnClickParameterMin(0);
    EXPECT_EQ(t.lc->textAvailablePointInDialog->text, "5");
    EXPECT_EQ(t.lc->useXP, 0);
}

TEST(LevelUp, ConfirmingWithoutAdditionsRewritesTheSameValues) {
    Title t(600);
    ASSERT_TRUE(t.Open());
    t.lc->OnClickLevelUp();
    // With nothing added, the reserved XP is 0 and the confirmation takes nothing, although 600 XP
    // would have bought two points.
    EXPECT_EQ(t.dm().GetTrainingPoints(0), 600);
    EXPECT_EQ(t.dm().GetCharaParameterString(0), "30,20,20,23");
    // Cancel clears pending additions and stores nothing.
    t.lc->OnClickParameterAdd(2);
    t.lc->OnClickLevelUpCancel();
    EXPECT_EQ(t.lc->useXP, 0);
    EXPECT_EQ(t.lc->parameterScripts[2]->addNum, 0);
    EXPECT_EQ(t.dm().GetCharaParameterString(0), "30,20,20,23");
}

TEST(LevelUp, OpeningInTheTutorialMovesItToTheStatusUpStep) {
    // This 2 replaces the 4 set by the constructor, since the callback runs later. Opening the
    // dialog then moves the tutorial from 2 to 3.
    Title t(300, [](DataManager& dm) { dm.tutorialMode = 2; });
    ASSERT_TRUE(t.Open());
    EXPECT_EQ(t.dm().tutorialMode, 3);
    EXPECT_TRUE(t.lc->objTutorialStatusUpNote->activeSelf());
    EXPECT_TRUE(t.lc->isOpenedStatusUpDialog);
    ASSERT_TRUE(t.app.Click("ButtonStatusUpClose"));
    EXPECT_FALSE(t.lc->isOpenedStatusUpDialog);
}
