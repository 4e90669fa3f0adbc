// The present box: a present lights the button, a tap grants it once with its message, the
// counters pulse after "OK"; a lost acknowledgement is sent again at the next check without a
// second grant; the two server commands raise and lower the cheat flag, which only they can
// lower.
#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "engine/ui/Ui.h"
#include "game/app/CommonMessageDialog.h"
#include "game/screens/CurrencyButtons.h"
#include "game/screens/PopAnimation.h"
#include "game/screens/TitleHub.h"
#include "support/TitleRig.h"

using namespace engine;
using title_testing::TitleRig;
namespace tb = title_buttons;

namespace {

// The tutorial over and today's login bonus taken, so only the present box speaks.
void EndTutorial(TitleRig& rig) {
    while (rig.profile().tutorialMode < 4) rig.profile().NextTutorial();
    rig.profile().SetLastLoginDateAndSave(0);
}

bool Lit(TitleRig& rig) {
    GameObject* go = rig.app().Find(tb::kPresentBox);
    return go && go->GetComponent<Button>()->IsInteractable() &&
           go->GetComponent<Image>()->enabled();
}

}  // namespace

TEST(PresentBox, GrantedOnceEvenWhenTheAcknowledgementIsLost) {
    TitleRig rig;
    rig.Launch();
    EndTutorial(rig);
    rig.answers["check_pbox.php"] = R"({"errcd":0,"seq":5,"coin":500,"drink":0,"msg":"M"})";
    rig.ReloadTitle();  // receive_p.php has no answer: every acknowledgement is lost
    EXPECT_FALSE(Lit(rig)) << "nothing waits before the check";
    rig.app().RunSeconds(2.2);  // the check after 1 s, the button within a second
    ASSERT_TRUE(Lit(rig));
    ASSERT_TRUE(rig.app().Click(tb::kPresentBox));
    EXPECT_EQ(rig.profile().coin, 500);
    rig.app().RunSeconds(0.5);
    EXPECT_EQ(AppManager::Instance->commonMsgDlg->textMsg->text, "M");
    ASSERT_EQ(rig.Requests("receive_p.php"), 1);
    EXPECT_EQ(rig.LastRequest("receive_p.php")->Field("seq").value(), "5");
    EXPECT_FALSE(AppManager::Instance->IsPBoxOn);
    ASSERT_TRUE(rig.app().Click("Button1"));
    EXPECT_TRUE(
        rig.title()->coinButton->textCoins->gameObject().GetComponent<PopAnimation>()->isPlaying());
    EXPECT_FALSE(rig.title()
                     ->drinkButton->textDrinks->gameObject()
                     .GetComponent<PopAnimation>()
                     ->isPlaying());

    // The server still holds present 5: acknowledged again, not granted again.
    rig.ReloadTitle();
    rig.app().RunSeconds(2.2);
    EXPECT_FALSE(Lit(rig));
    EXPECT_EQ(rig.profile().coin, 500);
    EXPECT_EQ(rig.Requests("receive_p.php"), 2);
    rig.Launch();  // and in a later launch the same day
    rig.app().RunSeconds(2.2);
    EXPECT_FALSE(Lit(rig));
    EXPECT_EQ(rig.profile().coin, 500);
    EXPECT_EQ(rig.Requests("receive_p.php"), 1);

    // A new present is granted as usual.
    rig.answers["check_pbox.php"] = R"({"errcd":0,"seq":6,"coin":0,"drink":3,"msg":"N"})";
    rig.ReloadTitle();
    rig.app().RunSeconds(2.2);
    ASSERT_TRUE(rig.app().Click(tb::kPresentBox));
    EXPECT_EQ(rig.profile().drink, 3);
}

TEST(PresentBox, NotAskedDuringTheTutorialNorWithoutAnIdentity) {
    TitleRig rig;
    rig.answers["check_pbox.php"] = R"({"errcd":0,"seq":5,"coin":500,"drink":0,"msg":"M"})";
    rig.Launch();
    rig.app().RunSeconds(2.0);
    EXPECT_EQ(rig.Requests("check_pbox.php"), 0) << "tutorial";
    EndTutorial(rig);
    rig.profile().SetUserIDPW("", "");
    rig.ReloadTitle();
    rig.app().RunSeconds(2.0);
    EXPECT_EQ(rig.Requests("check_pbox.php"), 0) << "no identity";
    EXPECT_FALSE(AppManager::Instance->IsPBoxOn);
}

TEST(PresentBox, ServerCommandsRaiseAndLowerTheCheatFlag) {
    TitleRig rig;
    rig.Launch();
    EndTutorial(rig);
    rig.answers["check_pbox.php"] = R"({"errcd":0,"seq":7,"coin":0,"drink":0,"msg":"cheat"})";
    rig.ReloadTitle();
    rig.app().RunSeconds(1.5);
    EXPECT_TRUE(rig.profile().flagCheat);
    EXPECT_FALSE(Lit(rig));
    EXPECT_EQ(rig.LastRequest("receive_p.php")->Field("seq").value(), "7");
    EXPECT_TRUE(rig.Active("PanelTitleAll")) << "the notice comes at the next title start";

    rig.answers.erase("check_pbox.php");
    rig.Launch(CivilTime{2024, 4, 2, 12, 0, 0});  // a correct clock does not lower it
    EXPECT_TRUE(rig.Active("PanelForCheat"));
    EXPECT_EQ(rig.title()->textUserID->text, "ID: 42");
    rig.app().RunSeconds(1.5);
    EXPECT_TRUE(rig.profile().flagCheat);

    rig.answers["check_pbox.php"] = R"({"errcd":0,"seq":8,"coin":0,"drink":0,"msg":"CancelCheat"})";
    rig.ReloadTitle();
    rig.app().RunSeconds(1.5);
    EXPECT_FALSE(rig.profile().flagCheat);
    EXPECT_EQ(rig.app().world.securePrefs().GetInt(DataManager::KeyFlagCheat, 1), 0);
    rig.ReloadTitle();
    EXPECT_TRUE(rig.Active("PanelTitleAll"));
    EXPECT_FALSE(rig.Active("PanelForCheat"));
}

TEST(PresentBox, AProfileFlaggedDuringTheTutorialCanStillBeLifted) {
    TitleRig rig;
    rig.answers["check_pbox.php"] = R"({"errcd":0,"seq":9,"coin":0,"drink":0,"msg":"CancelCheat"})";
    rig.Launch(CivilTime{2023, 9, 30, 12, 0, 0});  // before the release date
    ASSERT_TRUE(rig.profile().flagCheat);
    EXPECT_TRUE(rig.Active("PanelForCheat"));
    rig.app().RunSeconds(1.5);
    EXPECT_FALSE(rig.profile().flagCheat);
}
