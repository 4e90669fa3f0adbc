// The application's message dialog, through the application manager's wrappers and real taps:
// the opening ignores taps, one and two buttons in their strong and plain variants, the taller
// message area without a title, the close; and the title hub that opens it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/app/AppManager.h"
#include "game/app/CommonMessageDialog.h"
#include "game/profile/DataManager.h"
#include "game/screens/TitleController.h"
#include "support/TestApp.h"

using namespace engine;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {

// Each test gets a freshly booted app resting on the title. The dialog pointer is borrowed from
// that app's AppManager, so it is good only until Boot replaces the app, and Boot fetches it
// again.
struct MessageFixture : ::testing::Test {
    std::unique_ptr<TestApp> app;
    CommonMessageDialog* dlg = nullptr;

    // Waits for the title phase and also for the end of the fade, since a fade layer still on
    // screen would take the taps meant for the dialog. A fatal failure here during SetUp keeps the
    // test body from running.
    void Boot(SystemLanguage lang = SystemLanguage::English) {
        TestAppOptions o;
        o.language = lang;
        app = std::make_unique<TestApp>(o);
        app->Boot();
        ASSERT_TRUE(app->RunUntil(
            [&] {
                return AppManager::currentGamePhase == GamePhase::Title &&
                       !AppManager::Instance->IsFading();
            },
            8.0));
        dlg = AppManager::Instance->commonMsgDlg;
        ASSERT_NE(dlg, nullptr);
    }
    void SetUp() override { Boot(); }
    bool Visible(GameObject* go) const { return go && go->activeInHierarchy(); }
    // Looks at the background object's own active flag, which stays on while the box shrinks and
    // goes off when the close has finished. That makes it the sign that a close is complete.
    bool BGShown() const { return dlg->canvGpBG->gameObject().activeSelf(); }
};

using MessageDialog = MessageFixture;

TEST_F(MessageDialog, TapsDuringTheOpeningAreIgnored) {
    int taps = 0;
    AppManager::Instance->ShowCommonMessageDialog("Hello", "OK", false, [&] { ++taps; });
    app->RunFrames(1);
    // Times are measured from here, one frame after the call. Taps made before 0.38 s must fail,
    // and a tap 0.05 s after the loop ends must work, so the test pins the end of the opening to a
    // narrow window.
    const double opened = app->Now();
    // Try every few frames through the opening: none may reach the button.
    while (app->Now() - opened < 0.38) {
        EXPECT_FALSE(app->Click("Button1")) << "at " << app->Now() - opened << " s";
        app->RunFrames(2);
    }
    EXPECT_EQ(taps, 0);
    app->RunSeconds(0.05);
    EXPECT_TRUE(app->Click("Button1"));
    EXPECT_EQ(taps, 1);
    // Closing: no second tap gets in while it shrinks, and the background goes at the end.
    EXPECT_FALSE(app->Click("Button1"));
    // The accepted tap has already called back, yet the background is still up: the callback does
    // not wait for the closing animation.
    EXPECT_TRUE(BGShown());
    app->RunSeconds(0.45);
    EXPECT_FALSE(BGShown());
    EXPECT_EQ(taps, 1);
}

// The first button is strong and the second plain, so the objects that can take the focus are
// Button1Strong and Button2. Each callback appends its own digit, so the string shows which button
// acted and how often.
TEST_F(MessageDialog, KeyboardPlayersChooseWithTabAndReturnButNotDuringTheOpening) {
    std::string pressed;
    AppManager::Instance->ShowCommonMessageDialog(
        "Retry?", "Yes", true, [&] { pressed += "1"; }, "", "No", false, [&] { pressed += "2"; });
    app->RunFrames(2);
    // Runs one frame after queueing, so that each key is handled before the next one is sent or
    // the focus is read.
    auto key = [&](Key k) {
        app->world.input().QueueKeyDown(k);
        app->RunFrames(1);
    };
    key(Key::Tab);
    key(Key::Return);
    // Had the opening let the keys through, Tab would have focused a button and Return would have
    // pressed it, leaving a digit here.
    EXPECT_EQ(pressed, "");
    app->RunSeconds(0.45);
    // Only the dialog's buttons can take the focus: the hub lies under its background.
    key(Key::Tab);
    ASSERT_NE(app->world.ui().currentSelected(), nullptr);
    EXPECT_EQ(app->world.ui().currentSelected()->gameObject().name(), "Button1Strong");
    key(Key::Tab);
    EXPECT_EQ(app->world.ui().currentSelected()->gameObject().name(), "Button2");
    key(Key::Return);
    EXPECT_EQ(pressed, "2");
}

TEST_F(MessageDialog, TheBoxPopsOpenWithAnOvershootOnRealTime) {
    app->world.SetTimeScale(0);  // a paused race still gets its messages
    AppManager::Instance->ShowCommonMessageDialog("Paused");
    app->RunFrames(1);
    // The overshoot lasts a short time, so the scale is sampled after each frame and its highest
    // value kept. A check at the end alone would see the settled 1.0 and miss it.
    float peak = 0;
    for (int i = 0; i < 30; ++i) {
        app->RunFrames(1);
        peak = std::max(peak, dlg->rectDialog->transform().localScale.x);
    }
    EXPECT_GT(peak, 1.02f);
    EXPECT_FLOAT_EQ(dlg->rectDialog->transform().localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(dlg->canvGpBG->alpha, 1.0f);
    EXPECT_TRUE(app->Click("Button1"));
    app->world.SetTimeScale(1);
}

TEST_F(MessageDialog, NoTitleMakesTheMessageAreaTallerAndATitleBringsTheLayoutBack) {
    RectTransform* area = dlg->rectTfMsgArea;
    // Size and position are copied before any message is shown, as the reference for both the
    // grown and the restored layout.
    const Vec2 sceneSize = area->sizeDelta;
    const Vec2 scenePos = area->anchoredPosition;
    AppManager::Instance->ShowCommonMessageDialog("No title here");
    app->RunSeconds(0.5);
    EXPECT_FLOAT_EQ(area->sizeDelta.y, sceneSize.y + dlg->offsetHeightNoTitle);
    EXPECT_FLOAT_EQ(area->anchoredPosition.y, scenePos.y + dlg->offsetPosY_NoTitle);
    // The base height is kept apart from the area's current height. Growing from the current one
    // would give the scene height plus twice the offset after a second message without a title.
    EXPECT_FLOAT_EQ(dlg->heightMsgArea, sceneSize.y);
    // A second message without a title does not grow it again.
    AppManager::Instance->ShowCommonMessageDialog("Still none");
    app->RunSeconds(0.5);
    EXPECT_FLOAT_EQ(area->sizeDelta.y, sceneSize.y + dlg->offsetHeightNoTitle);
    AppManager::Instance->ShowCommonMessageDialog("With a title", "OK", false, nullptr, "Title");
    app->RunSeconds(0.5);
    EXPECT_EQ(area->sizeDelta, sceneSize);
    EXPECT_EQ(area->anchoredPosition, scenePos);
    EXPECT_EQ(dlg->textTitle->text, "Title");
    EXPECT_EQ(dlg->textMsg->text, "With a title");
}

// One row of the table: the arguments for the call and the objects expected to show. In each row
// exactly one of b1 and b1s is true, and b2 and b2s are both false when there is no second button.
struct Variant {
    const char* name;
    // An empty string asks for a dialog with one button.
    const char* button2;
    bool strong1, strong2;
    bool b1, b1s, b2, b2s;  // which of the four button objects show
};

// Names the case in test output (gtest would print its raw bytes).
void PrintTo(const Variant& c, std::ostream* os) {
    *os << c.name;
}

// Reuses the booting fixture, so each row runs in its own app and no button state carries over
// from the row before.
class MessageVariants : public MessageFixture, public ::testing::WithParamInterface<Variant> {};

// For two_strong_plain the call passes "No" with strong1 true and strong2 false. Button1Strong and
// Button2 must show, the tap goes to Button2, and pressed ends as "2".
TEST_P(MessageVariants, ShowTheAskedButtonsWithTheirLabels) {
    const Variant v = GetParam();
    std::string pressed;
    AppManager::Instance->ShowCommonMessageDialog(
        "Choose", "Yes", v.strong1, [&] { pressed += "1"; }, "Pick one", v.button2, v.strong2,
        [&] { pressed += "2"; });
    app->RunSeconds(0.5);
    EXPECT_EQ(Visible(dlg->objButton1), v.b1);
    EXPECT_EQ(Visible(dlg->objButton1Strong), v.b1s);
    EXPECT_EQ(Visible(dlg->objButton2), v.b2);
    EXPECT_EQ(Visible(dlg->objButton2Strong), v.b2s);
    // The label is written to the plain and the strong button alike, including the one that is
    // hidden, so both are checked whichever variant shows.
    EXPECT_EQ(dlg->textButton1->text, "Yes");
    EXPECT_EQ(dlg->textButton1Strong->text, "Yes");
    // Tests the first character, so the rows with an empty second label take the else branch and
    // tap the first button instead.
    if (*v.button2) {
        EXPECT_EQ(dlg->textButton2->text, v.button2);
        EXPECT_EQ(dlg->textButton2Strong->text, v.button2);
        GameObject* second = v.strong2 ? dlg->objButton2Strong : dlg->objButton2;
        ASSERT_TRUE(app->Click(second->name()));
        EXPECT_EQ(pressed, "2");
    } else {
        GameObject* first = v.strong1 ? dlg->objButton1Strong : dlg->objButton1;
        ASSERT_TRUE(app->Click(first->name()));
        EXPECT_EQ(pressed, "1");
    }
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MessageVariants,
    ::testing::Values(Variant{"one_plain", "", false, false, true, false, false, false},
                      Variant{"one_strong", "", true, false, false, true, false, false},
                      Variant{"two_strong_plain", "No", true, false, false, true, true, false},
                      Variant{"two_plain_strong", "No", false, true, true, false, false, true},
                      Variant{"two_strong_strong", "No", true, true, false, true, false, true},
                      Variant{"two_plain_plain", "No", false, false, true, false, true, false}),
    [](const ::testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

TEST_F(MessageDialog, ForcedHideClosesWithoutCallingBack) {
    int calls = 0;
    AppManager::Instance->ShowCommonMessageDialog("Bye", "OK", true, [&] { ++calls; });
    app->RunSeconds(0.5);
    AppManager::Instance->HideCommonMessageDialogForced();
    // The button stops taking taps as soon as the forced hide is called, with no frame run in
    // between. Otherwise a late tap could still call back from a dialog that is on its way out.
    EXPECT_FALSE(app->Click("Button1Strong"));
    app->RunSeconds(0.5);
    EXPECT_FALSE(BGShown());
    EXPECT_EQ(calls, 0);
}

TEST_F(MessageDialog, ItCoversTheScreenSoTapsDoNotFallThrough) {
    AppManager::Instance->ShowCommonMessageDialog("Modal");
    app->RunSeconds(0.5);
    // The same tap succeeds once the dialog has closed, which shows that this failure is due to
    // the cover and not to the button.
    EXPECT_FALSE(app->Click("ButtonHelp"));
    ASSERT_TRUE(app->Click("Button1"));
    app->RunSeconds(0.5);
    EXPECT_TRUE(app->Click("ButtonHelp"));  // the hub's own help message
}

// ---------------------------------------------------------------- title hub

TEST_F(MessageDialog, HubButtonsSpeakThePlayersLanguage) {
    GameObject* ta = app->Find("ButtonTimeAttack");
    ASSERT_NE(ta, nullptr);
    EXPECT_EQ(ta->FindChild("Label")->GetComponent<Text>()->text, "Time Attack");
    EXPECT_EQ(app->Find("LineJP"), nullptr);  // only the player's language line shows
    ASSERT_TRUE(app->Click("ButtonHelp"));
    app->RunSeconds(0.5);
    EXPECT_EQ(dlg->textTitle->text, "How to Play");

    // Replaces the whole app, so ta from the English run must not be used below; dlg has been
    // fetched again by Boot.
    Boot(SystemLanguage::Japanese);
    ASSERT_TRUE(DataManager::Instance->IsJP());
    EXPECT_EQ(app->Find("ButtonTimeAttack")->FindChild("Label")->GetComponent<Text>()->text,
              "タイムアタック");
    auto* title = app->world.FindObjectOfType<TitleController>();
    title->ShowComingSoon();
    app->RunSeconds(0.5);
    EXPECT_NE(dlg->textMsg->text.find("まもなく"), std::string::npos);
    EXPECT_TRUE(dlg->sTitle.empty());
}

TEST_F(MessageDialog, AScreenThatIsNotThereYetSaysComingSoon) {
    auto* title = app->world.FindObjectOfType<TitleController>();
    ASSERT_NE(title, nullptr);
    // A refused load must leave isChangeScene false. If it were set, the hub would look as if a
    // scene change were under way, though no scene is coming.
    EXPECT_FALSE(title->LoadSceneIfReady("NoSuchScene"));
    app->RunSeconds(0.5);
    EXPECT_NE(dlg->textMsg->text.find("coming soon"), std::string::npos);
    EXPECT_FALSE(title->isChangeScene);
    EXPECT_EQ(app->world.GetSceneByName("NoSuchScene"), nullptr);
}

TEST_F(MessageDialog, TimeAttackLoadsTheRaceOnceEvenWhenTappedTwice) {
    if (!app->world.HasScene("GameScene")) GTEST_SKIP() << "the race scene is not built in";
    int loads = 0;
    // Counts finished loads by scene name, so that other scenes loading in the meantime do not
    // disturb the result.
    app->world.sceneLoaded().Add([&](Scene& s, LoadSceneMode) {
        if (s.name() == "GameScene") ++loads;
    });
    // The menu takes taps once the logo and the menu have slid in.
    ASSERT_TRUE(app->RunUntil([&] { return app->Click("ButtonTimeAttack"); }, 3.0));
    app->Click("ButtonTimeAttack");  // the fade layer is up now, or the lock holds
    auto* title = app->world.FindObjectOfType<TitleController>();
    // Calls the handler directly, past any layer that would stop a tap, so the lock itself is put
    // to the test. The title may already have gone with its scene, hence the null check.
    if (title) title->OnClickTimeAttack();
    ASSERT_TRUE(app->RunUntil([&] { return loads > 0; }, 3.0));
    // Gives a wrongly started second load time to finish and be counted.
    app->RunSeconds(1.0);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(app->world.GetActiveScene()->name(), "GameScene");
}

TEST_F(MessageDialog, OnlineRaceOpensTheLobbyWithoutAMessage) {
    auto* title = app->world.FindObjectOfType<TitleController>();
    ASSERT_NE(title, nullptr);
    title->OnClickNetworkPlay();
    app->RunSeconds(0.5);
    // The half second is long enough for a message to have opened, so a hidden strong button here
    // means that the choice went straight to the scene change.
    EXPECT_FALSE(Visible(dlg->objButton1Strong));
    ASSERT_TRUE(
        app->RunUntil([&] { return app->world.GetActiveScene()->name() == "LobbyScene"; }, 4.0));
}

}  // namespace
