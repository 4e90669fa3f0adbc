// The settings screen as a player uses it from the title: each switch's stored value and what
// it changes, the leaderboard name's rules and what the server receives, the tap-button layout
// reaching the race, the language switching the whole screen at once, the review button.
#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/Localizers.h"
#include "game/app/SoundManager.h"
#include "game/profile/DataManager.h"
#include "game/race/GameController.h"
#include "game/screens/SettingToggles.h"
#include "game/screens/SettingsController.h"
#include "support/TestApp.h"

using engine::FakeHttpClient;
using testing_support::TestApp;

namespace {

// Plays the settings screen through clicks and key presses in a booted app, then compares what is
// shown, what the preference stores hold and what the fake server received. SetUp boots, moves the
// profile past the tutorial, reloads the title so that its menu follows the changed profile, and
// opens the settings, so each test begins on that screen. A profile value the screen reads only on
// opening has to be set before going back to the title and in again. The two navigation helpers
// also wait out the fades, without which the next click could come too early.
struct Settings : ::testing::Test {
    TestApp app;
    // The %s is replaced by the name the client sent, so by default the server confirms exactly
    // what it received. A test that puts in a reply without %s gets it back unaltered.
    std::string nameReply = R"({"errcd":0,"lbname":"%s"})";
    void SetUp() override {
        app.http->SetResponder(
            [this](const FakeHttpClient::Request& r) -> std::optional<engine::HttpResponse> {
                if (r.url.find("updatelbname") != std::string::npos) {
                    std::string body = nameReply;
                    auto at = body.find("%s");
                    if (at != std::string::npos)
                        body.replace(at, 2, r.Field("lbname").value_or(""));
                    return FakeHttpClient::Json(body);
                }
                return FakeHttpClient::ConnectionFailed();
            });
        app.Boot();
        // The title must be up before the profile is changed and the scene loaded again; six
        // seconds is the limit for the boot.
        ASSERT_TRUE(app.RunUntil([&] { return app.Find("PanelTitleAll") != nullptr; }, 6.0));
        DataManager::Instance->UserID = "42";
        // Past the first-run tutorial, which keeps the settings button hidden.
        DataManager::Instance->tutorialMode = 4;
        DataManager::Instance->SetLastLoginDateAndSave(1);  // today's bonus already taken
        AppManager::Instance->LoadScene("TitleScene");
        app.RunSeconds(2.0);
        OpenSettings();
    }
    void OpenSettings() {
        ASSERT_TRUE(app.Click("ButtonSettings"));
        ASSERT_TRUE(app.RunUntilScene("SettingsScene", 3.0));
        app.RunSeconds(0.6);  // the fade from black
    }
    void BackToTitle() {
        ASSERT_TRUE(app.Click("ButtonTitle"));
        ASSERT_TRUE(app.RunUntilScene("TitleScene", 3.0));
        app.RunSeconds(1.6);  // the fade, the logo and the menu
    }
    // Looked up afresh on each call, so after leaving and reopening the settings it gives the
    // controller of the current visit. A reference kept from before belongs to the earlier one.
    SettingsController& screen() { return *app.world.FindObjectOfType<SettingsController>(); }
    // Requires both pictures to agree, one active and the other not. A missing button or toggle
    // gives false for either value of on, so a false result does not mean the opposite state is
    // showing.
    bool Shows(const char* button, bool on) {
        engine::GameObject* b = app.Find(button);
        auto* t = b ? b->GetComponent<SettingToggleBase>() : nullptr;
        return t && t->imageOn->activeSelf() == on && t->imageOff->activeSelf() == !on;
    }
    int Sent(const char* endpoint) const {
        int n = 0;
        for (auto& r : app.http->Requests()) n += r.url.find(endpoint) != std::string::npos;
        return n;
    }
    // Goes through the real edit: the click must give the field focus, the text replaces what was
    // there, and Return ends the edit, which is what submits the name. The frames afterwards let
    // the key and the server's reply be handled.
    void EditName(const std::string& typed) {
        ASSERT_TRUE(app.Click("ButtonPlayerName"));
        auto* field = screen().inputFieldYourName;
        ASSERT_TRUE(field->isFocused());
        field->SetText(typed);
        app.world.input().QueueKeyDown(engine::Key::Return);
        app.RunFrames(3);
    }
};

TEST_F(Settings, EachSwitchStoresItsValueAtOnceAndShowsIt) {
    // plainStore picks the store that holds the key, and storedWhenOff is the number expected
    // there once the switch shows off. It is 1 for the flags that mean "off" and 0 for the
    // training alert, which means "on".
    struct Case {
        const char* button;
        const char* key;
        bool plainStore;
        int storedWhenOff;
    };
    // The stored values are the profile's: "off" flags for sound and adverts, plain on flags else.
    const Case cases[] = {
        {"ButtonBGM", DataManager::KeyBGMOff, true, 1},
        {"ButtonSE", DataManager::KeySEOff, true, 1},
        {"ButtonAds", DataManager::KeyAdsFree, false, 1},
        {"ButtonRewardAds", DataManager::KeyAdsRewardFree, false, 1},
        {"ButtonTrainingAlert", DataManager::KeyTrainingAlert, false, 0},
    };
    // The screen is already open from SetUp, so it is left and opened again for the switch to
    // start from this value.
    DataManager::Instance->isOnTrainingAlert = true;
    BackToTitle();
    OpenSettings();
    for (const Case& c : cases) {
        engine::Prefs& store = c.plainStore ? app.world.plainPrefs() : app.world.securePrefs();
        ASSERT_TRUE(Shows(c.button, true)) << c.button;
        ASSERT_TRUE(app.Click(c.button)) << c.button;
        app.RunFrames(1);
        EXPECT_TRUE(Shows(c.button, false)) << c.button;
        // The fallback of -1 is neither 0 nor 1, so a value that was never stored fails the check
        // instead of passing for off.
        EXPECT_EQ(store.GetInt(c.key, -1), c.storedWhenOff) << c.button;
        ASSERT_TRUE(app.Click(c.button));
        app.RunFrames(1);
        EXPECT_TRUE(Shows(c.button, true)) << c.button;
        // The second click must store the opposite number, not remove the key: 0 where off was 1,
        // and 1 where off was 0.
        EXPECT_EQ(store.GetInt(c.key, -1), 1 - c.storedWhenOff) << c.button;
    }
}

TEST_F(Settings, MusicSwitchedOnStartsTheMenuMusicAndEffectsOffStopThem) {
    SoundManager& sm = *SoundManager::Instance;
    ASSERT_TRUE(app.Click("ButtonBGM"));
    app.RunFrames(1);
    EXPECT_TRUE(sm.isBGMOff);
    EXPECT_FALSE(sm.IsBGMPlaying());
    ASSERT_TRUE(app.Click("ButtonBGM"));
    app.RunFrames(1);
    EXPECT_FALSE(sm.isBGMOff);
    EXPECT_TRUE(sm.IsBGMPlaying());
    // Switching the music back on has to choose a clip as well as clear the flag; on this screen
    // it is clip 2.
    EXPECT_EQ(sm.BGMsource().clip, 2);

    ASSERT_TRUE(app.Click("ButtonSE"));
    app.RunFrames(1);
    EXPECT_TRUE(sm.isSEOff);
    EXPECT_EQ(DataManager::Instance->seOff, 1);
}

TEST_F(Settings, GoSupportWithoutItemsShowsOffButStoresOn) {
    DataManager& d = *DataManager::Instance;
    // With no items left the setting and the picture part ways: the click turns the setting on and
    // stores 1, yet the switch goes on showing off.
    d.goSupports = 0;
    d.useGoSupportSetting = false;
    ASSERT_TRUE(app.Click("ButtonGoSupport"));
    app.RunFrames(1);
    EXPECT_TRUE(d.useGoSupportSetting);
    EXPECT_EQ(app.world.securePrefs().GetInt(DataManager::KeyUseGoSupport, -1), 1);
    EXPECT_TRUE(Shows("ButtonGoSupport", false));
    d.goSupports = 3;
    // The setting is already on, so two clicks take it off and on again. With three items in hand
    // the picture now agrees with it.
    ASSERT_TRUE(app.Click("ButtonGoSupport"));
    ASSERT_TRUE(app.Click("ButtonGoSupport"));
    app.RunFrames(1);
    EXPECT_TRUE(Shows("ButtonGoSupport", true));
}

TEST_F(Settings, NameRulesAndWhatTheServerReceives) {
    SettingsController& sc = screen();
    // The default name is derived from the user id, so 42 here has to match the "42" given in
    // SetUp.
    const std::string dflt = DataManager::DummyUserName(42);
    EXPECT_EQ(sc.textPlayerName->text, dflt);

    // Twenty characters are cut to their first sixteen, shown and sent.
    EditName("ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(Sent("updatelbname"), 1);
    EXPECT_EQ(app.http->Last().Field("lbname").value(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(app.http->Last().Field("diu").value(), "42");
    EXPECT_EQ(sc.textPlayerName->text, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(DataManager::Instance->GetPlayerName(), "ABCDEFGHIJKLMNOP");

    // Characters, not bytes; the shown text is not trimmed.
    EditName(" はしれ！はしれ！はしれ！はしれ！はしれ！");
    // The leading space counts as one of the sixteen: 1 + 4 + 4 + 4 + 3 characters remain. A limit
    // in bytes would cut far earlier, as each of the Japanese characters takes three in UTF-8.
    EXPECT_EQ(app.http->Last().Field("lbname").value(), " はしれ！はしれ！はしれ！はしれ");

    // Ending the edit without a change sends nothing.
    const int before = Sent("updatelbname");
    EditName(sc.textPlayerName->text);
    EXPECT_EQ(Sent("updatelbname"), before);

    // Only spaces: an empty name goes out and the default name shows.
    EditName("  \u3000 ");
    // The wide space U+3000 counts as blank like the ordinary one. The empty name is still sent,
    // so the server's copy is cleared too.
    EXPECT_EQ(app.http->Last().Field("lbname").value(), "");
    EXPECT_EQ(sc.textPlayerName->text, dflt);
    EXPECT_FALSE(sc.objPlayerNameNote->activeSelf());
    EXPECT_TRUE(sc.textPlayerName->gameObject().activeSelf());
}

TEST_F(Settings, AFailedNameUpdateKeepsTheStoredName) {
    // A non-zero errcd refuses the name, and there is no %s in this reply to echo it.
    nameReply = R"({"errcd":3})";
    EditName("Sprinter");
    EXPECT_EQ(screen().textPlayerName->text, "Sprinter");  // for this visit
    // The label shows what was typed, but the profile takes a name only once the server has
    // confirmed it. Opening the screen again therefore brings back the default name.
    EXPECT_EQ(DataManager::Instance->GetPlayerName(), "");
    BackToTitle();
    OpenSettings();
    EXPECT_EQ(screen().textPlayerName->text, DataManager::DummyUserName(42));
}

TEST_F(Settings, TheLayoutChosenHereIsTheOneTheRaceShows) {
    // Layout 2 comes last, so it is the one the race must show. Choosing 0 first proves that a
    // later choice replaces an earlier one.
    for (int n : {0, 2}) {
        ASSERT_TRUE(app.Click("ButtonType" + std::to_string(n)));
        app.RunFrames(1);
        EXPECT_EQ(DataManager::Instance->buttonType, n);
        EXPECT_EQ(app.world.securePrefs().GetInt(DataManager::KeyButtonType, -1), n);
        EXPECT_EQ(screen().imageFrameForButtonSetting[static_cast<std::size_t>(n)]->color,
                  (engine::Color{1.0f, 0.92156863f, 0.015686275f, 1}));
    }
    BackToTitle();
    ASSERT_TRUE(app.Click("ButtonTimeAttack"));
    ASSERT_TRUE(app.RunUntilScene("GameScene", 3.0));
    app.RunSeconds(0.6);
    ASSERT_TRUE(app.Click("ButtonLevel0"));
    app.RunSeconds(0.5);
    auto* gc = app.world.FindObjectOfType<GameController>();
    ASSERT_NE(gc, nullptr);
    // Exactly one of the three layouts may be active; a leftover one would put two sets of buttons
    // on the screen.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gc->buttonType[static_cast<std::size_t>(i)]->activeSelf(), i == 2) << i;
}

TEST_F(Settings, SwitchingTheLanguageRelocalisesVisibleAndHiddenTextsAtOnce) {
    SettingsController& sc = screen();
    EXPECT_EQ(app.Find("Title")->GetComponent<engine::Text>()->text, "Settings");
    // The note is hidden before the switch, so its Japanese text below proves that inactive
    // objects are reached.
    EXPECT_FALSE(sc.objPlayerNameNote->activeSelf());
    ASSERT_TRUE(app.Click("SegmentJapanese"));
    app.RunFrames(1);
    EXPECT_EQ(DataManager::Instance->SelectedLanguage, 1);
    EXPECT_EQ(app.world.securePrefs().GetInt(DataManager::KeySelectedLanguage, -1), 1);
    EXPECT_EQ(app.Find("Title")->GetComponent<engine::Text>()->text, "設定");
    EXPECT_EQ(sc.objPlayerNameNote->GetComponent<engine::Text>()->text, "16文字まで・Enterで決定");
    // Every localised text of the screen now shows its Japanese entry.
    std::vector<TextLocalizerMulti*> all;
    // The second argument, true, includes inactive children; without it the hidden texts would go
    // unchecked.
    for (engine::GameObject* root : app.world.GetActiveScene()->GetRootGameObjects())
        root->GetComponentsInChildren<TextLocalizerMulti>(all, true);
    // Keeps the loop from passing on an empty or nearly empty list, and stops before it if the
    // search found too little.
    ASSERT_GT(all.size(), 20u);
    for (TextLocalizerMulti* t : all) EXPECT_EQ(t->txt->text, t->localizedStrings[1]);
    ASSERT_TRUE(app.Click("SegmentEnglish"));
    app.RunFrames(1);
    EXPECT_EQ(app.Find("Title")->GetComponent<engine::Text>()->text, "Settings");
}

TEST_F(Settings, WithoutAUserIdTheNameLineSaysSoInTheNewLanguage) {
    BackToTitle();
    // Cleared between the two visits, because the name line is filled when the screen opens.
    DataManager::Instance->UserID.clear();
    OpenSettings();
    SettingsController& sc = screen();
    EXPECT_EQ(sc.textPlayerName->text, "(not registered)");
    ASSERT_TRUE(app.Click("SegmentJapanese"));
    app.RunFrames(1);
    // This line depends on the profile as well as the language, so a switch has to rebuild it and
    // not leave the wording chosen on opening.
    EXPECT_EQ(sc.textPlayerName->text, "(未登録)");
    ASSERT_TRUE(app.Click("SegmentEnglish"));
    app.RunFrames(1);
    EXPECT_EQ(sc.textPlayerName->text, "(not registered)");
}

TEST_F(Settings, TheFirstReviewPressAsksForTheReviewFlowLaterOnesOpenTheStorePage) {
    ASSERT_TRUE(app.Click("ButtonWriteReview"));
    app.RunFrames(1);
    // Nothing was opened by the first press, so the single address counted below belongs to the
    // second.
    EXPECT_TRUE(app.device->openedUrls.empty());
    ASSERT_TRUE(app.Click("ButtonWriteReview"));
    app.RunFrames(1);
    ASSERT_EQ(app.device->openedUrls.size(), 1u);
    EXPECT_EQ(app.device->openedUrls[0], app.settings.storeUrl);
}

TEST_F(Settings, EscapeBacksOutToTheTitle) {
    // The key is only queued here; the frames run while waiting for the title scene are what
    // deliver it.
    app.world.input().QueueKeyDown(engine::Key::Escape);
    EXPECT_TRUE(app.RunUntilScene("TitleScene", 3.0));
}

}  // namespace
