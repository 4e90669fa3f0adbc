// The title hub as a player meets it: the first and later visits of a run, a running training,
// the network-play lock, the tutorial, the runner's model, the stored sound switches, the
// re-sent best time and the notice for a clock set back before the training start.
#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/ui/Ui.h"
#include "game/app/SoundManager.h"
#include "game/screens/TitleHub.h"
#include "support/TitleRig.h"

using namespace engine;
using title_testing::TitleRig;
namespace tb = title_buttons;

namespace {

// False also stands for an object that is not found or has no Button. A true result therefore
// proves that the button exists, while a false one does not tell the reasons apart.
bool Interactable(TitleRig& rig, const char* name) {
    GameObject* go = rig.app().Find(name);
    auto* b = go ? go->GetComponent<Button>() : nullptr;
    return b && b->IsInteractable();
}

// Goes through the same NextTutorial steps as play does, and leaves a tutorial that is already at
// 4 or beyond untouched.
void EndTutorial(DataManager& d) {
    while (d.tutorialMode < 4) d.NextTutorial();
}

}  // namespace

TEST(Title, FirstVisitSlidesInAndALaterVisitIsReadyAtOnce) {
    TitleRig rig;
    rig.Launch();
    TitleController* tc = rig.title();
    ASSERT_NE(tc, nullptr);
    EXPECT_FALSE(Interactable(rig, tb::kTimeAttack)) << "the menu waits for its animation";
    EXPECT_LT(tc->runner->transform().position().y, -100) << "out of sight until placed";
    ASSERT_TRUE(rig.app().RunUntil([&] { return Interactable(rig, tb::kTimeAttack); }, 3.0));
    // The buttons and the runner are separate matters: this gives the runner time to be placed
    // after the menu is ready.
    rig.app().RunSeconds(0.7);
    EXPECT_NEAR(tc->runner->transform().position().y, tc->playerSpawnPoint->position().y, 1e-4);
    // Taken after the animation, as the resting place that the later visit must show at once.
    const float logoX = tc->rectTitle->anchoredPosition.x;

    rig.ReloadTitle();
    // The controller belongs to the title scene, so it has to be fetched again after each reload.
    tc = rig.title();
    EXPECT_TRUE(Interactable(rig, tb::kTimeAttack)) << "no animation on a later visit";
    EXPECT_FLOAT_EQ(tc->rectTitle->anchoredPosition.x, logoX) << "the logo stands where it ended";
    EXPECT_NEAR(tc->runner->transform().position().y, tc->playerSpawnPoint->position().y, 1e-4);
    EXPECT_FLOAT_EQ(tc->panelStatusGroup->alpha, 1);
}

TEST(Title, ARunningTrainingLeavesTheStageEmptyAndTheModesOff) {
    TitleRig rig;
    rig.Launch();
    // Four cleared levels lift the network-play lock, so the lock cannot be the reason why online
    // play is off below.
    for (int i = 0; i < 4; ++i) rig.profile().SetTimeAttackDataClear(i);
    rig.profile().SetTrainingFlag(true);
    rig.profile().SetTrainingStart(60);
    rig.ReloadTitle();
    TitleController* tc = rig.title();
    EXPECT_EQ(tc->runner, nullptr);
    for (const char* name : {tb::kTimeAttack, tb::kOnline, tb::kCharacters})
        EXPECT_FALSE(Interactable(rig, name)) << name;
    EXPECT_TRUE(Interactable(rig, tb::kTraining));
    auto* sound = SoundManager::Instance;
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsBGMPlaying());
    // The ordinary title music is track 2, as the test of unmuted music shows.
    EXPECT_EQ(sound->BGMsource().clip, 1) << "the training music";
}

TEST(Title, NetworkPlayOpensAfterTheFourthClearedLevel) {
    TitleRig rig;
    rig.Launch();
    // The tutorial hides the online button altogether, so it has to be over before the lock can be
    // seen.
    EndTutorial(rig.profile());
    for (int i = 0; i < 3; ++i) rig.profile().SetTimeAttackDataClear(i);
    rig.ReloadTitle();
    EXPECT_FALSE(Interactable(rig, tb::kOnline));
    EXPECT_TRUE(rig.Active("LockMultiPlay"));
    // Levels count from 0, so index 3 is the fourth. The title is reloaded to show the change.
    rig.profile().SetTimeAttackDataClear(3);
    rig.ReloadTitle();
    EXPECT_TRUE(Interactable(rig, tb::kOnline));
    EXPECT_FALSE(rig.Active("LockMultiPlay"));
}

TEST(Title, TutorialStagesShowTheirArrowsAndHideTheRest) {
    TitleRig rig;
    rig.Launch();
    DataManager& d = rig.profile();
    ASSERT_EQ(d.tutorialMode, 1);
    EXPECT_TRUE(rig.Active("TutorialArrow1"));
    EXPECT_FALSE(rig.Active("TutorialArrow2"));
    EXPECT_TRUE(rig.Active(tb::kSkipTutorial));
    for (const char* hidden : {tb::kOnline, tb::kCharacters, tb::kLeaderboard, tb::kPresentBox})
        EXPECT_FALSE(rig.Active(hidden)) << hidden;

    d.NextTutorial();  // the first race was started
    rig.ReloadTitle();
    EXPECT_FALSE(rig.Active("TutorialArrow1"));
    EXPECT_FALSE(rig.Active("TutorialArrow2")) << "no point affordable yet";
    // Exactly the price of one point is added, the least that should bring up the second arrow.
    // Stage 2 alone was not enough for it.
    d.AddTrainingPoints(0, d.GetXpFor1Pt(0));
    rig.ReloadTitle();
    EXPECT_TRUE(rig.Active("TutorialArrow2"));
    // The arrow must go at once, without a reload of the title.
    rig.title()->HideTutorialArrowForLvup();
    EXPECT_FALSE(rig.Active("TutorialArrow2"));

    d.NextTutorial();  // the statistics dialog was opened
    rig.ReloadTitle();
    // The reloaded title may still be settling, and the click needs a button that answers.
    ASSERT_TRUE(rig.app().RunUntil([&] { return Interactable(rig, tb::kTimeAttack); }, 2.0));
    ASSERT_TRUE(rig.app().Click(tb::kTimeAttack));
    EXPECT_EQ(d.tutorialMode, 4) << "time attack in stage 3 ends the tutorial";
    // The tutorial's end is checked in any case; the move to the race needs its scene to be
    // registered.
    if (rig.app().world.HasScene("GameScene")) {
        EXPECT_TRUE(rig.app().RunUntilScene("GameScene", 3.0));
    }
}

TEST(Title, SkipLeavesTheTutorialAndTheTitleComesBackWhole) {
    TitleRig rig;
    rig.Launch();
    ASSERT_TRUE(rig.app().Click(tb::kSkipTutorial));
    // The old title is still up right after the click. Waiting for the fade first keeps
    // WaitForTitle from accepting that one.
    rig.app().RunUntil([] { return AppManager::Instance->IsFading(); }, 1.0);
    rig.WaitForTitle();
    // Skipping ends at 6, while playing through ends at 4, so the two ways out can be told apart.
    EXPECT_EQ(rig.profile().tutorialMode, 6);
    EXPECT_FALSE(rig.Active(tb::kSkipTutorial));
    EXPECT_FALSE(rig.Active("TutorialArrow1"));
    for (const char* shown : {tb::kOnline, tb::kCharacters, tb::kLeaderboard})
        EXPECT_TRUE(rig.Active(shown)) << shown;
}

TEST(Title, AnAlternativeVersionStandsAsItsModelWithTheOtherTexture) {
    TitleRig rig;
    rig.Launch();
    rig.profile().SetCharaSelectNum(12);
    rig.ReloadTitle();
    TitleController* tc = rig.title();
    ASSERT_NE(tc->runner, nullptr);
    // Selection 12 has no object of its own number; it stands on the stage as Character4.
    EXPECT_EQ(tc->runner->name(), "Character4");
}

TEST(Title, DoubleTapOnTimeAttackLoadsTheRaceOnce) {
    TitleRig rig;
    rig.Launch();
    if (!rig.app().world.HasScene("GameScene")) GTEST_SKIP() << "the race is not built in";
    int loads = 0;
    // Counts each load of the race scene, so a second one shows even though the same scene is
    // active in the end.
    rig.app().world.sceneLoaded().Add(
        [&](Scene& s, LoadSceneMode) { loads += s.name() == "GameScene" ? 1 : 0; });
    ASSERT_TRUE(rig.app().RunUntil([&] { return Interactable(rig, tb::kTimeAttack); }, 3.0));
    // Both calls go straight to the controller with no frame between them, so the second comes
    // before the first has had a frame to take effect, and no button state can swallow it.
    rig.title()->OnClickTimeAttack();
    rig.title()->OnClickTimeAttack();
    // Long enough for a second load to show up if one had been queued.
    rig.app().RunSeconds(1.5);
    EXPECT_EQ(loads, 1);
}

TEST(Title, AStoredMuteIsObeyedFromTheFirstTitleFrame) {
    TitleRig rig;
    rig.Launch();
    // The argument means on, so false is the mute; the manager shows it as isSEOff and isBGMOff
    // after the next launch.
    rig.profile().SetSE(false);
    rig.profile().SetBGM(false);
    // The second launch: nothing may play from the first title frame on.
    rig.Launch();
    // The backend is looked up after the second launch, because that launch is the one under test.
    auto* audio = dynamic_cast<audio::NullAudioBackend*>(rig.app().world.audio());
    ASSERT_NE(audio, nullptr);
    SoundManager* sound = SoundManager::Instance;
    EXPECT_TRUE(sound->isBGMOff);
    EXPECT_TRUE(sound->isSEOff);
    rig.app().RunSeconds(2.0);  // the logo and the menu, where the music would start
    rig.title()->OnClickPlaySE(0);
    rig.app().RunFrames(1);
    // The whole call history is searched, so even a sound that was started and stopped at once
    // would fail.
    for (const auto& c : audio->calls)
        EXPECT_NE(c.op, audio::NullAudioBackend::Op::Play) << "channel " << c.channel;
}

TEST(Title, MusicPlaysWhenNotMuted) {
    TitleRig rig;
    rig.Launch();
    rig.app().RunSeconds(1.5);
    EXPECT_TRUE(SoundManager::Instance->IsBGMPlaying());
    EXPECT_EQ(SoundManager::Instance->BGMsource().clip, 2);
}

TEST(Title, AnUnconfirmedBestTimeIsSentAgainAtTheNextLaunch) {
    TitleRig rig;
    rig.answers["entryrank_time.php"] = R"({"errcd":1})";  // the server refuses
    rig.Launch();
    ASSERT_EQ(rig.profile().UserID, "42");
    rig.profile().SetBestTime(12.5f);
    rig.ReloadTitle();
    ASSERT_EQ(rig.Requests("entryrank_time.php"), 1);
    // The flag stands for a confirmed time, not for a request that went out: one was sent, but the
    // refusal leaves it false.
    EXPECT_FALSE(rig.profile().LastSentBestTimeFlag);

    rig.answers["entryrank_time.php"] = R"({"errcd":0})";
    rig.Launch();
    // The count starts over with a launch: this is the new run's first request, not the one
    // counted above.
    ASSERT_EQ(rig.Requests("entryrank_time.php"), 1) << "sent again at the title's start";
    // The time goes out in thousandths of a second: 12.5 s becomes 12500.
    EXPECT_EQ(rig.LastRequest("entryrank_time.php")->Field("score_time").value(), "12500");
    EXPECT_TRUE(rig.profile().LastSentBestTimeFlag);
    rig.ReloadTitle();
    EXPECT_EQ(rig.Requests("entryrank_time.php"), 1) << "confirmed: not again";
}

TEST(Title, RankAndBestTimeShowInThePlayersLanguage) {
    {
        TitleRig en;
        en.Launch();
        en.profile().SetBestTime(10.5234f);
        en.ReloadTitle();
        en.app().RunSeconds(0.3);
        // The rig's ready answer gives rank 1234, shown with a thousands separator. The best time
        // below is cut to three decimals, 10.5234 to 10.523.
        EXPECT_EQ(en.title()->textRank->text, "rank: 1,234");
        EXPECT_EQ(en.title()->textBest->text, "10.523");
    }
    // One game at a time: its managers are the process's singletons.
    TitleRig jp(SystemLanguage::Japanese);
    jp.answers.erase("getrank_time.php");  // the rank request fails
    jp.Launch();
    jp.app().RunSeconds(0.3);
    EXPECT_EQ(jp.title()->textRank->text, "---");
    // Nothing has been stored as a best time in this game, so the dashes here do not come from the
    // failed rank request.
    EXPECT_EQ(jp.title()->textBest->text, "--.---");
    jp.answers["getrank_time.php"] = R"({"errcd":0,"userrank":1234})";
    jp.ReloadTitle();
    jp.app().RunSeconds(0.3);
    EXPECT_EQ(jp.title()->textRank->text, "1,234 位");
}

TEST(Title, ATrainingStartInTheFutureShowsTheNoticeForThisRunOnly) {
    TitleRig rig;
    rig.Launch();
    EndTutorial(rig.profile());
    // The start is taken from the current clock, so putting the clock back 10 s afterwards leaves
    // it in the future.
    rig.profile().SetTrainingStart(60);
    rig.app().clock->Advance(-10);  // the clock is put back 10 s
    rig.ReloadTitle();
    EXPECT_TRUE(rig.profile().flagCheat);
    EXPECT_TRUE(rig.Active("PanelForCheat"));
    EXPECT_FALSE(rig.Active("PanelTitleAll"));
    EXPECT_EQ(rig.title()->textUserID->text, "ID: 42");
    // The flag lives in memory alone. A stored one would bring the notice back at the next launch,
    // even with a correct clock.
    EXPECT_EQ(rig.app().world.securePrefs().GetInt(DataManager::KeyFlagCheat, 0), 0);

    rig.Launch(CivilTime{2024, 4, 1, 13, 0, 0});  // a correct clock, later than the training start
    EXPECT_FALSE(rig.profile().flagCheat);
    EXPECT_FALSE(rig.Active("PanelForCheat"));
    EXPECT_TRUE(rig.Active("PanelTitleAll"));
}
