// The training screen on the stepped clock: starting, the offer and display as time passes,
// drinks, the exchange, collecting, the end notification, a restart in the middle and a clock
// moved back; the title's part (mode buttons off while a training runs, the future-start check);
// and the headless player's training run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Notifications.h"
#include "engine/http/FakeHttpClient.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/training/HeadlessTraining.h"
#include "game/training/TrainingAI.h"
#include "game/training/TrainingController.h"
#include "support/TestApp.h"

using engine::FakeHttpClient;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {

// Holds one booted app for a test, with the network failing and notifications recorded instead of
// shown. Tests change the profile through dm() before Enter() when the training screen must open
// with those values, for instance with drinks in stock.
struct Rig {
    std::unique_ptr<TestApp> app;
    // Borrowed pointer: the world takes ownership in Open, so it is valid only while app lives.
    engine::RecordingNotifications* notes = nullptr;

    explicit Rig(TestAppOptions o = {}) { Open(std::move(o)); }
    // The recorder and the failing HTTP responder go in before Boot, so that start-up already runs
    // against them. The profile is touched after Boot, and the title gets up to 8 seconds to
    // settle.
    void Open(TestAppOptions o) {
        app = std::make_unique<TestApp>(std::move(o));
        auto n = std::make_unique<engine::RecordingNotifications>();
        notes = n.get();
        app->world.SetNotifications(std::move(n));
        app->http->SetResponder(
            [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
        app->Boot();
        DataManager::Instance->tutorialMode = 4;
        Settle("TitleScene", 8);
    }
    // Waits for the named scene and for the end of the fade; the scene's name alone would let a
    // test go on while the fade is still running.
    bool Settle(const char* scene, double seconds) {
        return app->RunUntil(
            [&] {
                return app->world.GetActiveScene()->name() == scene &&
                       !AppManager::Instance->IsFading();
            },
            seconds);
    }
    // Loads the scene directly instead of through the title's button. A gtest ASSERT cannot be
    // used in a function that returns a value, so a failed wait is recorded and the test carries
    // on.
    TrainingController* Enter() {
        AppManager::Instance->LoadScene("TrainingScene");
        EXPECT_TRUE(Settle("TrainingScene", 3));
        return app->world.FindObjectOfType<TrainingController>();
    }
    DataManager& dm() { return *DataManager::Instance; }
    // A missing object and an object without a Text both give an empty string, so a comparison
    // with the expected label fails instead of crashing.
    std::string Text(const char* name) {
        engine::GameObject* go = app->Find(name);
        auto* t = go ? go->GetComponentInChildren<engine::Text>() : nullptr;
        return t ? t->text : "";
    }
    // Moves the clock in one jump, then runs two frames so that the screen works out its texts and
    // points from the new time.
    void Skip(double seconds) {
        app->clock->Advance(seconds);
        app->RunFrames(2);
    }
};

}  // namespace

TEST(TrainingScreen, StartShowsTheRunningPanelAndTheLengthsTheirRewards) {
    Rig r;
    TrainingController* tc = r.Enter();
    ASSERT_NE(tc, nullptr);
    EXPECT_EQ(AppManager::currentGamePhase, GamePhase::TrainingSetting);
    // 30 minutes at 39 XP a minute, shown with a thousands separator.
    EXPECT_EQ(r.Text("MaxXP"), "Earn 1,170 XP");  // the first button, 30 minutes
    ASSERT_TRUE(r.app->Click("ButtonTraining60"));
    EXPECT_TRUE(r.dm().trainingFlag);
    EXPECT_EQ(r.dm().trainingTime, 60);
    EXPECT_EQ(r.dm().usedDrinks, 0);
    // Compared in whole seconds, because the stored start carries no fraction of a second.
    EXPECT_EQ(r.dm().trainingStartTime / engine::kTicksPerSecond,
              r.dm().NowLocal() / engine::kTicksPerSecond);
    r.app->RunSeconds(1);
    EXPECT_TRUE(tc->panelTrainingNow->activeInHierarchy());
    EXPECT_FALSE(tc->panelTrainingStart->activeInHierarchy());
    EXPECT_NE(tc->trainingAI->trainingType, 0);
    // A second start is ignored.
    tc->OnClickTrainingStart(30);
    EXPECT_EQ(r.dm().trainingTime, 60);
    // The alert is off: nothing was scheduled.
    EXPECT_TRUE(r.notes->scheduled.empty());
}

TEST(TrainingScreen, OfferAndDisplayFollowTheClock) {
    Rig r;
    TrainingController* tc = r.Enter();
    tc->OnClickTrainingStart(60);
    r.app->RunSeconds(1);
    // The second already run is taken off, so the training stands at 30 minutes. Later skips add
    // up from here.
    r.Skip(30 * 60 - 1);
    EXPECT_EQ(tc->textRemainingTime->text, "00:30:00");
    // Before the end a minute counts half: 30 * 26 / 2 = 390.
    EXPECT_EQ(tc->textXPonGetButton->text, "Get 390 XP");
    r.Skip(30 * 60);
    EXPECT_EQ(tc->textRemainingTime->text, "00:00:00");
    // From 60 up to 120 minutes the full reward stands: 60 * 26 = 1560.
    EXPECT_EQ(tc->points, 1560);
    EXPECT_TRUE(tc->isTrainingSuccess);
    r.Skip(90 * 60);  // 150 minutes
    // After twice the length the reward falls by 26 a minute and reaches zero at three times the
    // length: (180 - 150) * 26 = 780.
    EXPECT_EQ(tc->points, 780);
    EXPECT_FALSE(tc->isTrainingSuccess);
    r.Skip(30 * 60);
    EXPECT_EQ(tc->points, 0);
}

TEST(TrainingScreen, CollectingAddsTheOfferAndEndsTheTraining) {
    Rig r;
    TrainingController* tc = r.Enter();
    tc->OnClickTrainingStart(30);
    r.app->RunSeconds(1);
    // 45 minutes lies between one and two lengths of a 30-minute training, so the whole 1170 is on
    // offer.
    r.Skip(45 * 60);
    const int before = r.dm().GetTrainingPoints(0);
    ASSERT_TRUE(r.app->Click("ButtonPointGet"));
    EXPECT_FALSE(r.dm().trainingFlag);
    EXPECT_EQ(r.dm().GetTrainingPoints(0), before + 1170);
    EXPECT_GE(r.notes->initializeCount, 1);
    EXPECT_TRUE(r.Settle("TitleScene", 3));
}

TEST(TrainingScreen, CollectingInTheFirstMinuteGivesNothingAndEndsIt) {
    Rig r;
    TrainingController* tc = r.Enter();
    tc->OnClickTrainingStart(480);
    r.app->RunSeconds(1);
    // About 51 seconds have passed, which truncates to 0 minutes and so to 0 XP. Collecting still
    // ends the training.
    r.Skip(50);
    tc->OnClickPointGet();
    EXPECT_FALSE(r.dm().trainingFlag);
    EXPECT_EQ(r.dm().GetTrainingPoints(0), 0);
}

TEST(TrainingScreen, DrinksShortenByAnHourAndMoveTheNotification) {
    Rig r;
    r.dm().AddDrink(3);
    // The alert is switched on before the start, so that starting the training schedules its end
    // by itself.
    r.dm().SetTrainingAlertAndSave(true);
    TrainingController* tc = r.Enter();
    tc->OnClickTrainingStart(180);
    r.app->RunSeconds(1);
    ASSERT_EQ(r.notes->pending.size(), 1u);
    EXPECT_NEAR(r.notes->pending[0].delaySeconds, 180 * 60, 2);
    EXPECT_EQ(r.notes->pending[0].notification.title, "Training is complete!");
    EXPECT_EQ(r.notes->pending[0].notification.smallIcon, "icon_0");
    EXPECT_EQ(r.notes->pending[0].notification.largeIcon, "icon_1");
    r.Skip(10 * 60 - 1);
    ASSERT_TRUE(tc->buttonUseDrink->interactable);
    ASSERT_TRUE(r.app->Click("ButtonUseDrink"));
    ASSERT_TRUE(r.app->Click("ButtonUseDrink"));
    EXPECT_EQ(r.dm().drink, 1);
    EXPECT_EQ(r.dm().usedDrinks, 2);
    r.app->RunFrames(2);
    // 130 minutes done in whole seconds (the start is stored to the second): 50 minutes left.
    const std::string left = tc->textRemainingTime->text;
    EXPECT_TRUE(left == "00:50:00" || left == "00:49:59") << left;
    // Each use re-initialised the service and scheduled the end again: 50 minutes from now.
    ASSERT_EQ(r.notes->pending.size(), 1u);
    EXPECT_NEAR(r.notes->pending[0].delaySeconds, 50 * 60, 2);
}

TEST(TrainingScreen, DrinkButtonRestsInTheRewardWindowAndWakesInTheLatePhase) {
    Rig r;
    r.dm().AddDrink(2);
    TrainingController* tc = r.Enter();
    tc->OnClickTrainingStart(30);
    r.app->RunSeconds(1);
    EXPECT_TRUE(tc->buttonUseDrink->interactable);
    // 40 minutes is inside the reward window of a 30-minute training, which runs from 30 up to 60.
    r.Skip(40 * 60);
    EXPECT_FALSE(tc->buttonUseDrink->interactable);
    r.Skip(20 * 60);  // 60 minutes: late phase
    EXPECT_TRUE(tc->buttonUseDrink->interactable);
    // At 60 minutes the offer is (90 - 60) * 39 = 1170. The drink adds an hour, and 120 minutes is
    // past the 90 where the reward runs out, so it drops to 0.
    const int before = tc->points;
    tc->OnClickUseDrinkButton();
    r.app->RunFrames(1);
    EXPECT_LT(tc->points, before);  // the drink moved the reward further down the decay
}

TEST(TrainingScreen, TwentyDrinksExchangeForThirtyThousandXP) {
    Rig r;
    r.dm().AddDrink(20);
    TrainingController* tc = r.Enter();
    // Looks at the button's own flag, since no training has been started yet at this point.
    ASSERT_TRUE(tc->objButtonDrinkToXP->activeSelf());
    tc->OnClickTrainingStart(60);
    r.app->RunSeconds(1);
    ASSERT_TRUE(r.app->Click("ButtonDrinkToXP"));
    EXPECT_EQ(r.dm().GetTrainingPoints(0), 30000);
    EXPECT_EQ(r.dm().drink, 0);
    EXPECT_TRUE(r.dm().trainingFlag);  // the running training is untouched
    EXPECT_TRUE(r.Settle("TitleScene", 3));
}

TEST(TrainingScreen, ExchangeWithFewerThanTwentyDoesNothing) {
    Rig r;
    r.dm().AddDrink(20);
    TrainingController* tc = r.Enter();
    tc->OnClickTrainingStart(60);
    r.app->RunSeconds(1);
    // Using one drink leaves 19. The exchange handler is then called directly, so its own check of
    // the stock is tested and not just the state of the button.
    tc->OnClickUseDrinkButton();
    tc->OnClickDrinkToXP();
    EXPECT_EQ(r.dm().drink, 19);
    EXPECT_EQ(r.dm().GetTrainingPoints(0), 0);
    EXPECT_FALSE(tc->isChangeScene);
}

TEST(TrainingScreen, AlertSwitchSchedulesTheRemainingTimeAndOffLeavesItInPlace) {
    Rig r;
    TrainingController* tc = r.Enter();
    tc->OnClickTrainingStart(60);
    r.app->RunSeconds(1);
    r.Skip(20 * 60);
    ASSERT_TRUE(r.app->Click("ButtonTrainingAlert"));
    // Gives the question box time to open before its answer is clicked.
    r.app->RunSeconds(0.6);
    ASSERT_TRUE(r.app->Click("Button2"));  // "Yes"
    r.app->RunSeconds(0.3);
    EXPECT_TRUE(r.dm().isOnTrainingAlert);
    EXPECT_EQ(tc->textIconNotification->text, "ON");
    ASSERT_EQ(r.notes->pending.size(), 1u);
    // 60 - 20 = 40 minutes. The tolerance covers the seconds run around the skip and the start
    // being cut to a whole second.
    EXPECT_NEAR(r.notes->pending[0].delaySeconds, 40 * 60, 3);
    r.app->RunSeconds(0.6);
    // Switching off takes effect at once, with no question to answer.
    ASSERT_TRUE(r.app->Click("ButtonTrainingAlert"));
    EXPECT_FALSE(r.dm().isOnTrainingAlert);
    EXPECT_EQ(tc->textIconNotification->text, "OFF");
    EXPECT_EQ(r.notes->pending.size(), 1u);
}

TEST(TrainingScreen, ATrainingSurvivesARestartWithTheRightRemainingTime) {
    // Declared outside both runs so that the saved profile outlives the first one. The inner scope
    // destroys the first app before the second opens the same folder.
    TempDir dir("training-restart");
    TestAppOptions o;
    o.dataDir = dir.path();
    {
        Rig r(o);
        TrainingController* tc = r.Enter();
        tc->OnClickTrainingStart(180);
        r.app->RunSeconds(1);
    }                                         // quit in the middle
    // The extra 30 seconds absorb the few seconds before the training was started; at 13:15:00
    // sharp only 74 full minutes would have passed.
    o.localStart = {2024, 4, 1, 13, 15, 30};  // the game comes back 75 minutes later
    Rig r(o);
    EXPECT_TRUE(r.dm().trainingFlag);
    EXPECT_EQ(r.dm().trainingTime, 180);
    TrainingController* tc = r.Enter();
    EXPECT_EQ(AppManager::currentGamePhase, GamePhase::TrainingNow);
    EXPECT_TRUE(tc->panelTrainingNow->activeInHierarchy());
    // Started at 12:00:0x, so 104 minutes and a few seconds are left.
    EXPECT_EQ(tc->textRemainingTime->text.substr(0, 5), "01:44");
    // Integer division: 75 * 17 = 1275, halved to 637.
    EXPECT_EQ(tc->points, 75 * 17 / 2);
}

TEST(TrainingScreen, AClockMovedBackNeverTakesStoredXP) {
    Rig r;
    r.dm().AddTrainingPoints(0, 500);
    TrainingController* tc = r.Enter();
    tc->OnClickTrainingStart(60);
    r.app->RunSeconds(1);
    // Elapsed time becomes almost minus three hours. The offer is held at 0 and the display at the
    // full length, so collecting adds nothing and the 500 XP stay.
    r.app->clock->Advance(-3 * 3600.0);
    r.app->RunFrames(2);
    EXPECT_EQ(tc->points, 0);
    EXPECT_EQ(tc->textRemainingTime->text, "01:00:00");
    tc->OnClickPointGet();
    EXPECT_EQ(r.dm().GetTrainingPoints(0), 500);
}

TEST(TrainingTitle, ModeButtonsAreOffWhileATrainingRuns) {
    Rig r;
    // A missing object counts as not interactable; one that is found must carry a Button.
    auto interactable = [&](const char* name) {
        engine::GameObject* go = r.app->Find(name);
        return go && go->GetComponent<engine::Button>()->interactable;
    };
    EXPECT_TRUE(interactable("ButtonTimeAttack"));
    TrainingController* tc = r.Enter();
    tc->OnClickTrainingStart(30);
    r.app->RunSeconds(1);
    ASSERT_TRUE(r.app->Click("ButtonTitle"));
    ASSERT_TRUE(r.Settle("TitleScene", 3));
    EXPECT_FALSE(interactable("ButtonTimeAttack"));
    EXPECT_FALSE(interactable("ButtonOnline"));
    EXPECT_FALSE(interactable("ButtonCharacters"));
    EXPECT_TRUE(interactable("ButtonTraining"));
    EXPECT_TRUE(r.dm().trainingFlag);  // leaving by the title button changes nothing
}

TEST(TrainingTitle, ATrainingStartInTheFutureRaisesTheCheatFlagForThisRunOnly) {
    TempDir dir("training-future");
    TestAppOptions o;
    o.dataDir = dir.path();
    {
        Rig r(o);
        // Ten seconds ahead, so the start is still in the future after the one second run below.
        // The title is loaded again because its first load came before this change.
        r.dm().trainingStartTime = r.dm().NowLocal() + 10 * engine::kTicksPerSecond;
        AppManager::Instance->LoadScene("TitleScene");
        r.app->RunSeconds(1);
        EXPECT_TRUE(r.dm().flagCheat);
        EXPECT_TRUE(r.app->LogContains("trainingStartTime Cheat !! "));
    }
    // Opens the same folder, which shows that the flag is not carried over to the next run.
    Rig again(o);
    EXPECT_FALSE(again.dm().flagCheat);
}

TEST(HeadlessTraining, StartSkipCollectAndSpendEndToEnd) {
    Rig r;
    std::vector<nlohmann::json> events;
    HeadlessTrainingOptions o;
    o.minutes = 30;
    o.skipMinutes = 45;
    o.statistic = static_cast<int>(ParameterType::MaxSpeed);
    // The trainer reports one JSON object per line; a malformed line would make parse throw.
    HeadlessTraining trainer(r.app->world, o, [&](const std::string& line) {
        events.push_back(nlohmann::json::parse(line));
    });
    std::string error;
    // The clock is handed in as a callback, so the trainer itself decides when the 45 minutes are
    // skipped.
    ASSERT_EQ(trainer.Run([&](double s) { r.app->clock->Advance(s); }, error), 0) << error;
    // Returns the first event of that name, or a null value when there is none.
    auto find = [&](const char* name) {
        for (auto& e : events)
            if (e["event"] == name) return e;
        return nlohmann::json();
    };
    EXPECT_EQ(find("training_started")["minutes"], 30);
    EXPECT_EQ(find("training_clock")["offered"], 1170);
    EXPECT_EQ(find("training_collected")["xp"], 1170);
    const auto up = find("level_up");
    EXPECT_EQ(up["from"], 30);
    EXPECT_EQ(up["to"], 33);  // three points at 300 XP each
    // 1170 - 3 * 300 = 270, too little for a fourth point.
    EXPECT_EQ(up["xpLeft"], 270);
    // Reads the profile itself, so the level is known to be applied and not merely reported.
    EXPECT_EQ(r.dm().GetCharaParameter(0, ParameterType::MaxSpeed), 33);
}
