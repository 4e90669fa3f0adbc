// Panels that live inside a screen: the animated panel opened by its animator's flag, the help
// and message popups built from templates, the button that tints all of its images, and the
// blinking panel. A plain World on a stepped clock; no screen controller is involved.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/Ui.h"
#include "game/app/Blinking.h"
#include "game/app/DialogScript.h"
#include "game/app/GUIController.h"
#include "game/app/GUIDialog.h"
#include "game/app/MultiImageButton.h"
#include "support/SceneRig.h"

using namespace engine;

namespace {

// A World with one scene whose builder the test supplies.
struct Rig : testing_support::SceneRig {
    // Takes the function that fills the scene and passes it on to SceneRig. The tests use it to
    // pick up pointers to what they build.
    explicit Rig(std::function<void(World&)> build) : SceneRig(std::move(build), "Panels") {}
};

// This function hides the engine's type of the same name within this namespace, which is why the
// component below is written engine::Canvas.
GameObject* Canvas(World& w) {
    GameObject* go = w.CreateObject("Canvas");
    go->AddComponent<engine::Canvas>();
    go->AddComponent<RectTransform>();
    go->AddComponent<GraphicRaycaster>();
    return go;
}

// ---------------------------------------------------------------- DialogScript

struct ScriptRig {
    DialogScript* script = nullptr;
    Animator* anim = nullptr;
    CanvasGroup* group = nullptr;
    int opened = 0, closed = 0;
    // Declared last, so it is destroyed first: events fired while the world is torn down still
    // find the counters alive. It is filled in the constructor body, after the pointers have
    // received their null defaults, so the builder's values are not overwritten.
    std::unique_ptr<Rig> rig;
    // The builder and the event handlers capture this, so a ScriptRig has to stay where it was
    // constructed. With withGroup false, group stays null.
    explicit ScriptRig(bool withGroup = true) {
        rig = std::make_unique<Rig>([this, withGroup](World& w) {
            GameObject* panel = w.CreateObject("Panel", Canvas(w));
            panel->AddComponent<RectTransform>()->Stretch();
            anim = panel->AddComponent<Animator>();
            if (withGroup) group = panel->AddComponent<CanvasGroup>();
            script = panel->AddComponent<DialogScript>();
            script->dialogAnimator = anim;
            script->DialogOpenEvent.Add([this] { ++opened; });
            script->DialogCloseEvent.Add([this] { ++closed; });
        });
    }
};

TEST(DialogScriptTest, OpeningTwiceFiresTheOpenEventOnce) {
    ScriptRig s;
    // Switched off first, so that the later check proves OpenDialog enables the animator itself.
    s.anim->SetEnabled(false);
    s.script->OpenDialog();
    s.script->OpenDialog();
    EXPECT_EQ(s.opened, 1);
    EXPECT_TRUE(s.script->isOpened);
    EXPECT_TRUE(s.anim->GetBool("flagOpen"));
    EXPECT_TRUE(s.anim->enabled());  // switched back on to play the opening
    s.script->CloseDialog();
    EXPECT_EQ(s.closed, 1);
    EXPECT_FALSE(s.anim->GetBool("flagOpen"));
    // The close must reset the opened state as well as the animator's flag; otherwise this call
    // would be ignored like the second one above.
    s.script->OpenDialog();  // open again after a close
    EXPECT_EQ(s.opened, 2);
}

TEST(DialogScriptTest, FadeOutOnlyLowersOpacityAtFiveAsecondOfGameTime) {
    ScriptRig s;
    s.script->OpenDialog();
    s.script->CloseDialogFadeOutOnly();
    EXPECT_FALSE(s.script->isOpened);
    // Input is cut off at the call, before any opacity has been lost, so a panel that is fading
    // out can neither be pressed nor block what lies beneath it.
    EXPECT_FALSE(s.group->blocksRaycasts);
    EXPECT_FALSE(s.group->interactable);
    // At 5 per second a full fade takes 0.2 s, or 12 frames at 60 a second. Six frames take the
    // opacity from 1 to 0.5.
    s.rig->Frames(6);  // 0.1 s: half way
    EXPECT_NEAR(s.group->alpha, 0.5f, 0.02f);
    EXPECT_EQ(s.closed, 0);
    s.rig->w.SetTimeScale(0);  // a paused game holds the fade
    s.rig->Frames(30);
    EXPECT_NEAR(s.group->alpha, 0.5f, 0.02f);
    s.rig->w.SetTimeScale(1);
    // With the 6 frames from before the pause this makes 13, just past the 12 that are needed. The
    // opacity reaches zero or a little below, hence the comparison with LE.
    s.rig->Frames(7);
    EXPECT_LE(s.group->alpha, 0.0f);
    EXPECT_EQ(s.closed, 1);
    // Further frames at zero opacity must not fire the close event again.
    s.rig->Frames(10);
    EXPECT_EQ(s.closed, 1);
}

TEST(DialogScriptTest, FadeOutOnlyWithoutAGroupClosesAtOnce) {
    ScriptRig s(false);
    // With no opacity to lower, the close event comes within the call itself, and no frame is run
    // before the check. The panel was not opened first either, so this way of closing does not
    // depend on it.
    s.script->CloseDialogFadeOutOnly();
    EXPECT_EQ(s.closed, 1);
}

// ---------------------------------------------------------------- GUIController / GUIDialog

struct GuiRig {
    GUIController* gui = nullptr;
    int helpBuilt = 0, messageBuilt = 0;
    std::unique_ptr<Rig> rig;
    // Returns a builder that makes a small dialog each time it runs and adds one to the given
    // counter, so the tests can tell a new dialog from a reused one. The counter is held by
    // address and must outlive the template.
    static GUITemplate MakeTemplate(const std::string& name, int* counter) {
        return [name, counter](World& w) {
            ++*counter;
            GameObject* root = w.CreateObject(name);
            root->AddComponent<engine::Canvas>();
            root->AddComponent<RectTransform>();
            GameObject* panel = w.CreateObject("Panel", root);
            panel->AddComponent<RectTransform>()->Stretch();
            // Starts fully transparent, so an alpha of 1 later on can only come from the dialog's
            // own fade-in.
            panel->AddComponent<CanvasGroup>()->alpha = 0;
            GameObject* frame = w.CreateObject("Frame", panel);
            frame->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {500, 300});
            GameObject* msg = w.CreateObject("Message", frame);
            msg->AddComponent<RectTransform>()->Stretch();
            auto* d = panel->AddComponent<GUIDialog>();
            d->imageDialogFrame = frame;
            d->textMessage = msg->AddComponent<Text>();
            GameObject* lv = w.CreateObject("Level", frame);
            lv->AddComponent<RectTransform>();
            d->textLevel = lv->AddComponent<Text>();
            // Hidden at first, which lets a test see that SetTextLevel also switches the label on.
            lv->SetActive(false);
            // The panel is built inactive, so whoever shows the dialog has to activate it.
            panel->SetActive(false);
            return root;
        };
    }
    // The templates keep the addresses of the two counters, so a GuiRig must not be moved after
    // construction.
    GuiRig() {
        rig = std::make_unique<Rig>([this](World& w) {
            GameObject* host = w.CreateObject("GUI");
            gui = host->AddComponent<GUIController>();
            gui->dialogHelpTemplate = MakeTemplate("CanvasDialogHelp", &helpBuilt);
            gui->dialogMessageTemplate = MakeTemplate("CanvasDialogMessage", &messageBuilt);
        });
    }
};

TEST(GUIControllerTest, TheMessageDialogIsBuiltOnceAndReused) {
    GuiRig g;
    g.gui->ShowDialogMessage("first");
    g.rig->Frames(30);
    ASSERT_NE(g.gui->objPanelDialogMessage, nullptr);
    // Kept across the close and the second message below. It stays usable because the message
    // dialog is switched off and not destroyed.
    auto* d = g.gui->objPanelDialogMessage->GetComponent<GUIDialog>();
    EXPECT_EQ(d->textMessage->text, "first");
    EXPECT_TRUE(g.gui->objPanelDialogMessage->activeInHierarchy());
    EXPECT_FLOAT_EQ(g.gui->objPanelDialogMessage->GetComponent<CanvasGroup>()->alpha, 1.0f);
    EXPECT_EQ(g.gui->objDialogMessageCanvas->name(), "CanvasDialogMessage(Clone)");

    d->CloseDialogDontDestroy();
    g.rig->Frames(30);  // the fade-out ends: the dialog switches itself off, and stays
    EXPECT_FALSE(g.gui->objPanelDialogMessage->activeSelf());
    EXPECT_NE(g.rig->w.Find("CanvasDialogMessage(Clone)"), nullptr);

    g.gui->ShowDialogMessage("second");
    g.rig->Frames(2);
    // The counter is still 1 and the new text appears in the component found earlier, so it is the
    // same dialog shown again.
    EXPECT_EQ(g.messageBuilt, 1);
    EXPECT_EQ(d->textMessage->text, "second");
    EXPECT_TRUE(g.gui->objPanelDialogMessage->activeInHierarchy());
}

TEST(GUIControllerTest, EachHelpIsANewDialogThatGoesAwayAfterItsFadeOut) {
    GuiRig g;
    g.gui->ShowDialogHelp();
    g.rig->Frames(2);
    // Asked for while the first help is still open, so two dialogs exist at once; the message
    // dialog, in contrast, is kept and reused.
    g.gui->ShowDialogHelp();
    g.rig->Frames(30);
    EXPECT_EQ(g.helpBuilt, 2);
    auto dialogs = g.rig->w.FindObjectsOfType<GUIDialog>();
    ASSERT_EQ(dialogs.size(), 2u);
    // This is the same call as in the message test, but with another ending: there the dialog
    // stays for reuse, here it goes away with its canvas.
    dialogs[0]->CloseDialogDontDestroy();
    g.rig->Frames(30);
    // The end of the fade-out destroys a built help dialog with its root.
    EXPECT_EQ(g.rig->w.FindObjectsOfType<GUIDialog>(true).size(), 1u);
}

TEST(GUIDialogTest, ConfirmActsOnlyWhileOpenAndTheDialogIsDestroyedAfterItsClose) {
    GuiRig g;
    g.gui->ShowDialogHelp();
    g.rig->Frames(2);
    auto* d = g.rig->w.FindObjectOfType<GUIDialog>();
    ASSERT_NE(d, nullptr);
    int confirmed = 0;
    d->SetConfirmEvent([&] { ++confirmed; });
    // Does two things, both checked below: it writes the number after "Lv." and activates the
    // label that the template left hidden.
    d->SetTextLevel(7);
    EXPECT_EQ(d->textLevel->text, "Lv.7");
    EXPECT_TRUE(d->textLevel->gameObject().activeSelf());
    d->CloseConfirmDialogYes();
    EXPECT_EQ(confirmed, 1);
    // Closing is still under way, so the dialog and its component exist and the call is valid, but
    // the confirm event must not run twice.
    d->CloseConfirmDialogYes();  // already closing: the frame is no longer scaled up
    EXPECT_EQ(confirmed, 1);
    g.rig->Frames(25);  // 0.34 s after the close
    EXPECT_EQ(g.rig->w.Find("CanvasDialogHelp(Clone)"), nullptr);
}

// ---------------------------------------------------------------- MultiImageButton

TEST(MultiImageButtonTest, EveryGraphicOfTheButtonTakesTheStateColour) {
    MultiImageButton* b = nullptr;
    std::vector<Graphic*> parts;
    Rig rig([&](World& w) {
        GameObject* go = w.CreateObject("Multi", Canvas(w));
        go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {200, 100});
        // The first part is the button's own image, then comes its child icon, and last the label
        // inside the icon. The label shows that the colour reaches deeper than the direct
        // children.
        parts.push_back(go->AddComponent<Image>());
        b = go->AddComponent<MultiImageButton>();
        b->colors.disabled = {0.2f, 0.3f, 0.4f, 1};
        b->colors.fadeDuration = 0.1f;
        GameObject* icon = w.CreateObject("Icon", go);
        icon->AddComponent<RectTransform>();
        parts.push_back(icon->AddComponent<Image>());
        GameObject* label = w.CreateObject("Label", icon);
        label->AddComponent<RectTransform>();
        parts.push_back(label->AddComponent<Text>());
    });
    b->interactable = false;
    // Twelve frames are 0.2 s, twice the fade time, so the disabled colour has fully arrived.
    rig.Frames(12);
    for (Graphic* g : parts)
        EXPECT_EQ(g->tint, (Color{0.2f, 0.3f, 0.4f, 1})) << g->gameObject().name();
    b->interactable = true;
    // Three frames are 0.05 s of the 0.1 s fade. Red runs from 0.2 to 1, so an even fade stands
    // near 0.6, well inside the limits of 0.3 and 0.9.
    rig.Frames(3);  // part way through a 0.1 s fade back to white, all together
    for (Graphic* g : parts) {
        EXPECT_GT(g->tint.r, 0.3f);
        EXPECT_LT(g->tint.r, 0.9f);
        // Compared exactly with the first part: all the graphics have to share one fade, not run
        // separate ones that could drift apart.
        EXPECT_EQ(g->tint, parts[0]->tint);
    }
    rig.Frames(10);
    for (Graphic* g : parts) EXPECT_EQ(g->tint, Color::White());
}

// ---------------------------------------------------------------- Blinking

TEST(BlinkingTest, PingPongsWhileEnabledAndStopsWhenDisabled) {
    Blinking* blink = nullptr;
    CanvasGroup* g = nullptr;
    Rig rig([&](World& w) {
        GameObject* go = w.CreateObject("Blink", Canvas(w));
        go->AddComponent<RectTransform>();
        g = go->AddComponent<CanvasGroup>();
        blink = go->AddComponent<Blinking>();
        blink->fromAlpha = 1;
        blink->toAlpha = 0.2f;
        // Time for one way. At 60 frames a second that is 30 frames to the far end and 60 for the
        // whole trip there and back.
        blink->during = 0.5f;
    });
    EXPECT_GT(blink->animeID, 0);
    rig.Frames(30);  // at the far end
    EXPECT_NEAR(g->alpha, 0.2f, 0.03f);
    rig.Frames(30);  // and back
    EXPECT_NEAR(g->alpha, 1.0f, 0.03f);
    // Stops part way between the two ends, so the alpha that is held can be told from both the
    // start and the end value.
    rig.Frames(15);
    blink->gameObject().SetActive(false);
    // The id is above 0 while the tween runs and goes back to 0 when the object is switched off.
    EXPECT_EQ(blink->animeID, 0);
    float held = g->alpha;
    rig.Frames(20);
    EXPECT_FLOAT_EQ(g->alpha, held);
    blink->gameObject().SetActive(true);  // restarts from the start value
    // Checked without running a frame: switching the object on sets the start value at once, so
    // the panel does not flash up with the alpha it was stopped at.
    EXPECT_FLOAT_EQ(g->alpha, 1.0f);
    EXPECT_GT(blink->animeID, 0);
    // One tween in the whole world shows that the first was cancelled when the object was
    // disabled. A leftover would go on writing to the same alpha beside the new one.
    EXPECT_EQ(rig.w.tweens().Count(), 1);
}

TEST(BlinkingTest, WithoutAGroupItRemovesItself) {
    GameObject* go = nullptr;
    Rig rig([&](World& w) {
        go = w.CreateObject("NoGroup", Canvas(w));
        go->AddComponent<RectTransform>();
        go->AddComponent<Blinking>();
    });
    // The component takes itself off the object by the end of this frame, while the object stays
    // and can still be asked for it.
    rig.Frames(1);
    EXPECT_EQ(go->GetComponent<Blinking>(), nullptr);
}

}  // namespace
