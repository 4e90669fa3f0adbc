// Screens that open dialogs living in their own scene: the order of the callbacks, the screen's
// input coming back only after the fade-out, first-in first-out pairing of stacked dialogs, the
// timings of the dialog scene controller on real time, and screen controllers that remove
// themselves during the launch. Runs the game headless on a stepped clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/ControllerBase.h"
#include "game/app/DialogBaseController.h"
#include "game/app/UiStyle.h"
#include "support/TestApp.h"

using namespace engine;
using testing_support::TestApp;

namespace {

// Points at the running fixture's event list, so that scene objects with no access to the fixture
// can still record. It is null outside DialogScene tests, where Note drops its entry; the launch
// guard tests at the end rely on that.
std::vector<std::string>* gEvents = nullptr;
void Note(const std::string& e) {
    if (gEvents) gEvents->push_back(e);
}

class TestScreenController : public ControllerBase {
  public:
    bool awoken = false;

  protected:
    void Awake() override {
        ControllerBase::Awake();
        awoken = true;
    }
};

// Each override runs the base step first and notes afterwards, so an entry in the list means that
// the base class has finished that step, including any callback it fired on the way. That is why
// "shown" can stand before "DoDialogShown".
class TestDialogController : public DialogBaseController {
  public:
    void DoStartDialog() override {
        DialogBaseController::DoStartDialog();
        Note("DoStartDialog");
    }
    void Draw() override {
        DialogBaseController::Draw();
        Note("Draw");
    }
    void DoDialogShown() override {
        DialogBaseController::DoDialogShown();
        Note("DoDialogShown");
    }
};

// A screen with one button and one group that hides while a dialog scene is over it, and the
// dialog scenes: one with a body group, one with only a body object, one with no controller.
void RegisterTestScenes(World& world) {
    world.RegisterScene("TestScreen", [](World& w, Scene&) {
        GameObject* canvas = ui_style::MakeCanvas(w, "ScreenCanvas", 0);
        auto* ctl = canvas->AddComponent<TestScreenController>();
        // The controller is handed the canvas's own raycaster, the one ScreenInputOn reads. The
        // tests judge whether the screen takes input by this component's enabled state.
        ctl->graphicRaycaster = canvas->GetComponent<GraphicRaycaster>();
        Text* label = nullptr;
        Button* b = ui_style::MakeButton(w, canvas, "ScreenButton", "Go", {0.5f, 0.5f}, {0, 0},
                                         {240, 80}, true, label);
        b->onClick.Add([] { Note("screen tapped"); });
        GameObject* header = w.CreateObject("Header", canvas);
        header->AddComponent<RectTransform>()->Place({0.5f, 1}, {0, -40}, {400, 60});
        // The header is the only entry in the list, which lets the overlay test reach it at index
        // 0.
        ctl->canvGpsHideAtUIOverlay.push_back(header->AddComponent<CanvasGroup>());
    });
    // Returns a scene builder for the chosen variant. The flag is captured by value because the
    // builder is stored by the world and runs on a later load, long after this call has returned.
    auto dialogScene = [](bool withBodyGroup) {
        return [withBodyGroup](World& w, Scene&) {
            GameObject* canvas = ui_style::MakeCanvas(w, "DialogCanvas", 100);
            auto* dlg = canvas->AddComponent<TestDialogController>();
            dlg->graphicRaycaster = canvas->GetComponent<GraphicRaycaster>();
            GameObject* bg = w.CreateObject("DialogBG", canvas);
            bg->AddComponent<RectTransform>()->Stretch();
            bg->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
            dlg->canvGpBG = bg->AddComponent<CanvasGroup>();
            GameObject* body = w.CreateObject("DialogBody", canvas);
            body->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {600, 400});
            body->AddComponent<Image>();
            // One of the two body fields is set and the other keeps its default. The choice
            // decides how the shown report is timed: with a group it follows the body's fade, 0.05
            // + 0.25 = 0.30 s, and with a bare object it follows a wait of 0.35 s.
            if (withBodyGroup)
                dlg->canvGpDialogBase = body->AddComponent<CanvasGroup>();
            else
                dlg->objDialogBase = body;
            auto* anim = body->AddComponent<Animator>();
            anim->Play("Open");
            dlg->animatorPopup = anim;
        };
    };
    world.RegisterScene("TestDialog", dialogScene(true));
    world.RegisterScene("TestDialogNoGroup", dialogScene(false));
    // The scene loads like the others but holds nothing that could report shown or hidden, which
    // leaves the screen waiting.
    world.RegisterScene("TestDialogEmpty", [](World& w, Scene&) { w.CreateObject("Nothing"); });
}

// Brings the application to its idle title phase and puts the test screen up, so each test starts
// with a screen that has input and no dialog. Events are declared after the app and therefore
// destroyed before it, which is why TearDown has to clear the global pointer first.
struct Fixture : ::testing::Test {
    TestApp app;
    std::vector<std::string> events;
    // Not owned: the world owns the component. The pointer dangles once a test destroys the
    // screen, and ScreenInputOn must not be called after that.
    TestScreenController* screen = nullptr;

    void SetUp() override {
        gEvents = &events;
        RegisterTestScenes(app.world);
        app.Boot();
        // The screen may only be loaded after the launch, since a screen controller that wakes
        // during the launch phase removes itself. The wait also covers the fade, and gives up
        // after 8 s. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(app.RunUntil(
            [&] {
                return AppManager::currentGamePhase == GamePhase::Title &&
                       !AppManager::Instance->IsFading();
            },
            8.0));
        app.world.LoadScene("TestScreen");
        app.RunFrames(2);
        screen = app.world.FindObjectOfType<TestScreenController>();
        ASSERT_NE(screen, nullptr);
    }
    // Cleared before the members are destroyed, so a note made while the world shuts down cannot
    // reach a dead vector.
    void TearDown() override { gEvents = nullptr; }

    bool ScreenInputOn() const { return screen->graphicRaycaster->enabled(); }
    // Looks the dialog up afresh on each call and gives null when none is loaded; the tests
    // dereference the result directly, so they call it only while a dialog scene is up. With two
    // dialogs stacked it names just one, and the stacking test fetches the whole list instead.
    TestDialogController* Dialog() const {
        return app.world.FindObjectOfType<TestDialogController>(true);
    }
    bool DialogSceneLoaded(const char* name = "TestDialog") const {
        return app.world.GetSceneByName(name) != nullptr;
    }
    // Requests a dialog with callbacks that write to the event list. The two hide callbacks also
    // sample the screen's raycaster at the moment they run, so a single comparison checks both the
    // order and the input state. Start-hidden adds two entries, shown and hidden one each.
    void Open(const char* scene = "TestDialog") {
        screen->LoadDialogScene(
            scene, [this] { events.push_back("shown"); },
            [this] {
                events.push_back("startHidden");
                events.push_back(ScreenInputOn() ? "input on at startHidden"
                                                 : "input off at startHidden");
            },
            [this] {
                events.push_back(ScreenInputOn() ? "hidden, input on" : "hidden, input off");
            });
    }
};

using DialogScene = Fixture;

TEST_F(DialogScene, CallbacksArriveInTheDocumentedOrder) {
    Open();
    EXPECT_FALSE(ScreenInputOn());  // at once, before the scene is even loaded
    app.RunFrames(1);
    ASSERT_TRUE(DialogSceneLoaded());
    EXPECT_TRUE(app.LogContains("OnLoadSceneAdditiveCallback scene:TestDialog"));
    // Loaded and started in the same frame: one Show, before any shown report.
    EXPECT_EQ(events, (std::vector<std::string>{"DoStartDialog", "Draw"}));
    EXPECT_FALSE(Dialog()->graphicRaycaster->enabled());  // no taps while it fades in

    // The body is fully in after 0.30 s, so 0.4 s leaves a tenth of a second for frame rounding.
    app.RunSeconds(0.4);  // 0.05 delay + 0.25 fade of the body
    EXPECT_EQ(events,
              (std::vector<std::string>{"DoStartDialog", "Draw", "shown", "DoDialogShown"}));
    EXPECT_TRUE(Dialog()->graphicRaycaster->enabled());
    EXPECT_FALSE(ScreenInputOn());

    events.clear();
    Dialog()->HideDialog();
    // No frame has run since HideDialog, so start-hidden is reported from inside the call itself,
    // while the screen's input is still off.
    EXPECT_EQ(events, (std::vector<std::string>{"startHidden", "input off at startHidden"}));
    EXPECT_EQ(Dialog()->animatorPopup->currentState(), "Close");
    app.RunSeconds(0.6);
    EXPECT_EQ(events, (std::vector<std::string>{"startHidden", "input off at startHidden",
                                                "hidden, input on"}));
    // The scene is looked for one frame after the hidden report, which leaves the unload a frame
    // to take effect.
    app.RunFrames(1);
    EXPECT_FALSE(DialogSceneLoaded());
    EXPECT_TRUE(screen->listSceneDialog.empty());
    for (const char* line :
         {"CallbackDialogShown", "CallbackDialogStartHidden", "CallbackDialogHidden",
          "Start DialogBaseController", "DialogBaseController DoStartDialog",
          "DialogBaseController Draw", "DialogBaseController DoDialogShown"})
        EXPECT_TRUE(app.LogContains(line)) << line;
}

TEST_F(DialogScene, TheScreensInputComesBackOnlyAfterTheFadeOut) {
    Open();
    app.RunSeconds(0.6);
    ASSERT_TRUE(Dialog()->graphicRaycaster->enabled());
    EXPECT_FALSE(app.Click("ScreenButton"));

    // Taken before the hide begins, so the elapsed times below include the 0.05 s delay.
    const double hideAt = app.Now();
    Dialog()->HideDialog();
    // The background fades out 0.05 s after the hide begins, over 0.2 s.
    app.RunUntil([&] { return app.Now() - hideAt >= 0.2; }, 1.0);
    // At 0.2 s the background is still fading: it needs 0.05 + 0.2 = 0.25 s in all.
    EXPECT_FALSE(ScreenInputOn());
    EXPECT_FALSE(app.Click("ScreenButton"));
    ASSERT_TRUE(app.RunUntil([&] { return ScreenInputOn(); }, 1.0));
    // The lower bound allows for rounding in the summed clock, the upper one for two frames at 60
    // per second. Input must therefore return between 0.25 and about 0.283 s after the hide.
    EXPECT_GE(app.Now() - hideAt, 0.25 - 1e-6);
    EXPECT_LT(app.Now() - hideAt, 0.25 + 2.0 / 60);
    EXPECT_TRUE(app.Click("ScreenButton"));
    EXPECT_EQ(events.back(), "screen tapped");
}

TEST_F(DialogScene, OverlayGroupsFadeOutWhileTheDialogIsUpAndBackWhenItStartsToHide) {
    CanvasGroup* header = screen->canvGpsHideAtUIOverlay[0];
    Open();
    app.RunFrames(1);
    // Half of the 0.4 s overlay fade, so the alpha must lie strictly between its two ends.
    app.RunSeconds(0.2);
    EXPECT_GT(header->alpha, 0.0f);
    EXPECT_LT(header->alpha, 1.0f);
    app.RunSeconds(0.3);  // 0.4 s on real time
    // Once faded out, the group's object is switched off, not just left transparent.
    EXPECT_FALSE(header->gameObject().activeSelf());
    app.world.SetTimeScale(0);  // dialogs and overlays run on real time
    Dialog()->HideDialog();
    EXPECT_TRUE(header->gameObject().activeSelf());  // back at once, fading in
    // Longer than both the 0.4 s fade back in and the dialog's own 0.25 s hide, so the header is
    // opaque and the dialog scene gone even though scaled time stands still.
    app.RunSeconds(0.45);
    EXPECT_FLOAT_EQ(header->alpha, 1.0f);
    EXPECT_FALSE(DialogSceneLoaded());
    app.world.SetTimeScale(1);
}

TEST_F(DialogScene, ADialogWithoutABodyGroupIsShownAfterTimeEndShown) {
    Open("TestDialogNoGroup");
    // The scene needs a frame to load and start. The clock is read after two frames, so part of
    // the wait may already have passed; the tolerance of two sixtieths of a second covers this.
    app.RunFrames(2);
    const double start = app.Now();
    ASSERT_TRUE(app.RunUntil(
        [&] { return std::find(events.begin(), events.end(), "shown") != events.end(); }, 1.0));
    EXPECT_NEAR(app.Now() - start, 0.35, 2.0 / 60);
    EXPECT_TRUE(app.Find("DialogBody") != nullptr);
}

// Callbacks belong to requests, not to particular dialogs: the screen keeps them in request order
// and uses up the oldest when a report comes in. Start-hidden is passed as null here, which the
// screen has to accept.
TEST_F(DialogScene, StackedDialogsPairTheirCallbacksFirstInFirstOut) {
    std::vector<std::string> got;
    screen->LoadDialogScene(
        "TestDialog", [&] { got.push_back("shown 1"); }, nullptr,
        [&] { got.push_back("hidden 1"); });
    app.RunSeconds(0.6);
    screen->LoadDialogScene(
        "TestDialogNoGroup", [&] { got.push_back("shown 2"); }, nullptr,
        [&] { got.push_back("hidden 2"); });
    app.RunSeconds(0.6);
    ASSERT_EQ(screen->listSceneDialog.size(), 2u);
    EXPECT_EQ(got, (std::vector<std::string>{"shown 1", "shown 2"}));
    // The first dialog to report hidden unloads the first scene loaded.
    auto dialogs = app.world.FindObjectsOfType<TestDialogController>(true);
    ASSERT_EQ(dialogs.size(), 2u);
    // The tail of the queue shows the pairing: the report uses up "hidden 1" and the oldest scene,
    // TestDialog, while TestDialogNoGroup stays loaded.
    dialogs[1]->HideDialog();
    app.RunSeconds(0.5);
    EXPECT_EQ(got.back(), "hidden 1");
    EXPECT_FALSE(DialogSceneLoaded("TestDialog"));
    EXPECT_TRUE(DialogSceneLoaded("TestDialogNoGroup"));
}

TEST_F(DialogScene, TwoRequestsInOneFrameBothGetTheirScene) {
    Open();
    // No frame runs between the two requests, so the second arrives while the first is still
    // pending. The 0.6 s below is enough for both dialogs, which need 0.30 and 0.35 s.
    Open("TestDialogNoGroup");
    app.RunSeconds(0.6);
    EXPECT_EQ(screen->listSceneDialog.size(), 2u);
    EXPECT_EQ(std::count(events.begin(), events.end(), "shown"), 2);
}

TEST_F(DialogScene, ASceneWithoutADialogControllerIsLoggedAndTheInputStaysOff) {
    Open("TestDialogEmpty");
    app.RunSeconds(1.0);
    EXPECT_TRUE(app.LogContains("nulllllllllllllll"));
    // Input is given back by a hidden report, and no dialog exists to send one, so the screen
    // stays locked even after a full second.
    EXPECT_FALSE(ScreenInputOn());
    EXPECT_TRUE(events.empty());
}

TEST_F(DialogScene, HideWithoutFadeReportsHiddenAfterAHundredthAndSwitchesNothingOff) {
    Open();
    app.RunSeconds(0.6);
    events.clear();
    Dialog()->HideDialogNoFadeOut();
    EXPECT_EQ(events.front(), "startHidden");
    // Two frames outlast the hundredth of a second, far less than the 0.25 s of a normal fade-out.
    app.RunFrames(2);
    EXPECT_EQ(events.back(), "hidden, input on");
}

TEST_F(DialogScene, HideWithDelaySwitchesTheDialogOffThenReportsHidden) {
    Open();
    app.RunSeconds(0.6);
    TestDialogController* d = Dialog();
    events.clear();
    d->HideDialogNoAnimeWithDelay(0.5f);
    app.RunSeconds(0.4);
    EXPECT_EQ(events.size(), 2u);  // start-hidden only
    EXPECT_TRUE(d->canvGpBG->gameObject().activeSelf());
    bool bgOffAtHidden = false;
    // Replaces the dialog's hidden callback with a probe that looks at the background at the
    // moment of the report. The flag stays false both when the callback never comes and when it
    // comes before the background is off.
    d->callbackHidden = [&] { bgOffAtHidden = !d->canvGpBG->gameObject().activeSelf(); };
    // Brings the total to 0.6 s, past the 0.5 s delay.
    app.RunSeconds(0.2);
    EXPECT_TRUE(bgOffAtHidden);
}

TEST_F(DialogScene, ADialogThatOutlivesItsScreenReportsToNoOne) {
    Open();
    app.RunSeconds(0.6);
    TestDialogController* d = Dialog();
    app.world.Destroy(&screen->gameObject());
    // Lets the destruction take effect before the dialog hides. From here on the fixture's screen
    // pointer is dead, and its hide callbacks would read through it if they were still called.
    app.RunFrames(1);
    events.clear();
    d->HideDialog();
    app.RunSeconds(0.5);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(DialogSceneLoaded());  // nobody is left to unload it
}

// ---------------------------------------------------------------- launch guard

TEST(ScreenControllerGuard, AScreenLoadedDuringTheLaunchRemovesItself) {
    TestApp app;
    RegisterTestScenes(app.world);
    app.Boot();
    // Boot returns with the launch still in progress, which is the state this test needs; no
    // waiting for the title here.
    ASSERT_EQ(AppManager::currentGamePhase, GamePhase::Launch);
    app.world.LoadScene("TestScreen", LoadSceneMode::Additive);
    app.RunFrames(2);
    EXPECT_EQ(app.world.FindObjectOfType<TestScreenController>(true), nullptr);
    EXPECT_TRUE(app.LogContains("Now Launch .... Destroy this"));
}

TEST(ScreenControllerGuard, WithoutTheApplicationManagerTheScreenNeverRuns) {
    // A bare world, with no TestApp and therefore no booted application. Its frames have to be
    // stepped by hand, and two give the controller time to wake and be removed.
    World w;
    RegisterTestScenes(w);
    w.LoadScene("TestScreen");
    w.RunFrame(1.0 / 60);
    w.RunFrame(1.0 / 60);
    EXPECT_EQ(w.FindObjectOfType<TestScreenController>(true), nullptr);
}

}  // namespace
