// Playing with the keyboard alone: Escape pauses and resumes the race and backs out of dialogs
// and screens, P pauses, the arrows move the focus, Enter and Space press the focused button.
#include <gtest/gtest.h>

#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/app/AppManager.h"
#include "game/app/CommonMessageDialog.h"
#include "game/profile/DataManager.h"
#include "game/race/GameController.h"
#include "support/TestApp.h"

using engine::Key;
using testing_support::TestApp;

namespace {

struct Keyboard : ::testing::Test {
    TestApp app;
    void SetUp() override {
        app.Boot();
        ASSERT_TRUE(app.RunUntil([&] { return app.Find("PanelTitleAll") != nullptr; }, 6.0));
        DataManager::Instance->tutorialMode = 4;
        DataManager::Instance->SetLastLoginDateAndSave(1);  // today's bonus already taken
        AppManager::Instance->LoadScene("TitleScene");
        app.RunSeconds(2.0);
    }
    void Press(Key k) {
        app.world.input().QueueKeyDown(k);
        app.world.input().QueueKeyUp(k);
        app.RunFrames(1);
    }
    void Focus(const char* name) {
        auto* s = app.Find(name)->GetComponent<engine::Selectable>();
        app.world.ui().SetSelected(s, true);
    }
    std::string Focused() {
        engine::Selectable* s = app.world.ui().currentSelected();
        return s ? s->gameObject().name() : "";
    }
};

TEST_F(Keyboard, EnterOpensTheFocusedScreenEscapeComesBack) {
    Focus("ButtonSettings");
    Press(Key::Return);
    ASSERT_TRUE(app.RunUntilScene("SettingsScene", 3.0));
    app.RunSeconds(0.6);
    // The arrows walk the language selector; Space presses.
    Focus("SegmentEnglish");
    Press(Key::Right);
    EXPECT_EQ(Focused(), "SegmentJapanese");
    Press(Key::Space);
    EXPECT_EQ(DataManager::Instance->SelectedLanguage, 1);
    Press(Key::Left);
    EXPECT_EQ(Focused(), "SegmentEnglish");
    Press(Key::Escape);
    EXPECT_TRUE(app.RunUntilScene("TitleScene", 3.0));
}

// The arrows on the settings screen go where its layout shows, in a landscape and a portrait
// window alike, and Tab reads it column by column.
TEST_F(Keyboard, SettingsArrowsFollowTheLayout) {
    ASSERT_TRUE(app.Click("ButtonSettings"));
    ASSERT_TRUE(app.RunUntilScene("SettingsScene", 3.0));
    app.RunSeconds(0.6);
    struct Move {
        const char* from;
        Key key;
        const char* to;
    };
    const std::vector<Move> both = {
        {"ButtonTitle", Key::Down, "ButtonType0"},
        {"ButtonType0", Key::Right, "ButtonType1"},
        {"ButtonType2", Key::Left, "ButtonType1"},
        {"ButtonType0", Key::Down, "SegmentEnglish"},
        {"ButtonType2", Key::Down, "SegmentJapanese"},
        {"SegmentEnglish", Key::Right, "SegmentJapanese"},
        {"SegmentJapanese", Key::Down, "ButtonPlayerName"},
        // From the wide name line, up is the language just above, not a layout far above.
        {"ButtonPlayerName", Key::Up, "SegmentEnglish"},
        {"ButtonWriteReview", Key::Up, "ButtonPlayerName"},
        {"ButtonBGM", Key::Down, "ButtonSE"},
        {"ButtonSE", Key::Down, "ButtonAds"},
        {"ButtonGoSupport", Key::Down, "ButtonTrainingAlert"},
        {"ButtonTrainingAlert", Key::Up, "ButtonGoSupport"},
    };
    // Side by side, left and right cross between the columns; stacked (portrait), down leads
    // from the name line into the switches.
    const std::vector<Move> landscape = {
        {"ButtonPlayerName", Key::Down, "ButtonWriteReview"},
        {"ButtonSE", Key::Left, "ButtonType2"},
        {"ButtonType2", Key::Right, "ButtonSE"},
    };
    const std::vector<Move> portrait = {
        {"ButtonPlayerName", Key::Down, "ButtonBGM"},
        {"ButtonBGM", Key::Up, "ButtonPlayerName"},
    };
    for (engine::Vec2 screen : {engine::Vec2{1280, 720}, engine::Vec2{480, 720}}) {
        app.device->screen = screen;
        app.RunFrames(2);
        std::vector<Move> moves = both;
        for (const Move& m : screen.x > screen.y ? landscape : portrait) moves.push_back(m);
        for (const Move& m : moves) {
            Focus(m.from);
            Press(m.key);
            EXPECT_EQ(Focused(), m.to) << screen.x << "x" << screen.y << " from " << m.from;
        }
        // Tab: the back button, the left column top down, the switches, the bottom row.
        Focus("ButtonTitle");
        std::vector<std::string> tab;
        for (int i = 0; i < 20 && (tab.empty() || tab.back() != "ButtonTitle"); ++i) {
            Press(Key::Tab);
            tab.push_back(Focused());
        }
        std::vector<std::string> reading = {
            "ButtonType0",      "ButtonType1",      "ButtonType2",     "SegmentEnglish",
            "SegmentJapanese",  "ButtonPlayerName", "ButtonBGM",       "ButtonSE",
            "ButtonAds",        "ButtonRewardAds",  "ButtonGoSupport", "ButtonTrainingAlert",
            "ButtonWriteReview"};
        // The consent form's button shows only where consent is asked for.
        if (app.Find("ButtonAdsConsent")) reading.push_back("ButtonAdsConsent");
        reading.push_back("ButtonTitle");
        EXPECT_EQ(tab, reading) << screen.x << "x" << screen.y;
    }
}

TEST_F(Keyboard, EscapeAndPPauseAndResumeTheRace) {
    ASSERT_TRUE(app.Click("ButtonTimeAttack"));
    ASSERT_TRUE(app.RunUntilScene("GameScene", 3.0));
    app.RunSeconds(0.6);
    ASSERT_TRUE(app.Click("ButtonLevel0"));
    auto* gc = app.world.FindObjectOfType<GameController>();
    ASSERT_TRUE(app.RunUntil([&] { return gc->flagRaceStarted; }, 6.0));
    app.RunSeconds(1.0);  // "GO!" gives way to the pause button
    for (Key k : {Key::Escape, Key::P}) {
        Press(k);
        EXPECT_EQ(app.world.timeScale(), 0.0f);
        EXPECT_TRUE(gc->objPausePanel->activeSelf());
        Press(k);
        EXPECT_EQ(app.world.timeScale(), 1.0f);
        EXPECT_FALSE(gc->objPausePanel->activeSelf());
    }
}

TEST_F(Keyboard, EscapeClosesTheMessageDialogByItsWayOut) {
    bool first = false, second = false;
    AppManager::Instance->ShowCommonMessageDialog(
        "Go on?", "Yes", true, [&] { first = true; }, "", "No", false, [&] { second = true; });
    app.RunSeconds(0.6);
    Press(Key::Escape);
    app.RunSeconds(0.6);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

}  // namespace
