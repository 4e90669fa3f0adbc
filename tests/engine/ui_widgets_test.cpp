// The UI widgets on a headless World with a stepped clock and a 1280×720 null renderer: hit
// testing through groups, input switches and masks; state colours with their fade; keyboard
// focus; sliders, input fields and scroll views driven by queued pointer, key and text input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "support/SceneRig.h"

using namespace engine;

namespace {

// A World with one scene whose builder the test supplies.
struct Rig : testing_support::SceneRig {
    // The tests use the pointers their builder captured as soon as this constructor returns, so
    // the scene has to be built by then.
    explicit Rig(std::function<void(World&)> build) : SceneRig(std::move(build), "Ui") {}
};

// The canvas with the higher order gets a tap first where two overlap. The raycaster is what lets
// taps reach the canvas at all: the cases without it expect the tap to go to the canvas below.
GameObject* MakeCanvas(World& w, const std::string& name, int order) {
    GameObject* go = w.CreateObject(name);
    go->AddComponent<Canvas>()->sortingOrder = order;
    go->AddComponent<RectTransform>();
    go->AddComponent<GraphicRaycaster>();
    return go;
}

// The Image gives the button its area for taps and is also the graphic that the state colours
// tint. The position is an offset from the parent's centre, with y up.
Button* MakeButton(World& w, GameObject* parent, const std::string& name, Vec2 pos,
                   Vec2 size = {200, 100}) {
    GameObject* go = w.CreateObject(name, parent);
    go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, pos, size);
    auto* img = go->AddComponent<Image>();
    auto* b = go->AddComponent<Button>();
    b->targetGraphic = img;
    return b;
}

// Canvas centre (0,0) is window (640,360); canvas y up is window y down.
Vec2 Screen(Vec2 canvasOffset) {
    // For example, the canvas offset (0, -130) becomes window (640, 490).
    return {640 + canvasOffset.x, 360 - canvasOffset.y};
}

// ---------------------------------------------------------------- hit testing

struct HitCase {
    // This also becomes the last part of the generated test name, so it has to be unique and may
    // hold only letters, digits and underscores.
    const char* name;
    // What sits between the pointer and the lower button.
    enum Cover { None, GroupNotInteractable, GroupNoRaycast, RaycasterOff, NoRaycaster } cover;
    // Whether the single tap is expected to click the button on the upper and on the lower canvas.
    // Both are false when the tap is swallowed.
    bool upperClicks;
    bool lowerClicks;
};

// Names the case in test output (gtest would print its raw bytes).
void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameterised cases run as the suite Covers/HitTest. The plain TEST cases further down that
// share the name form a suite of their own and do not use this fixture.
class HitTest : public ::testing::TestWithParam<HitCase> {};

// Two buttons of the same size lie at the same place on two canvases, so one tap at the centre
// could reach either. The case decides what is switched off on the upper one, and the counters
// show where the tap ended up.
TEST_P(HitTest, TapsReachWhatTheGroupsAndSwitchesAllow) {
    const HitCase c = GetParam();
    int upper = 0, lower = 0;
    Rig rig([&](World& w) {
        GameObject* low = MakeCanvas(w, "Low", 0);
        MakeButton(w, low, "Lower", {0, 0})->onClick.Add([&] { ++lower; });
        GameObject* high = MakeCanvas(w, "High", 10);
        GameObject* panel = w.CreateObject("Panel", high);
        panel->AddComponent<RectTransform>()->Stretch();
        // The group sits on the panel, not on the button, so these cases also show that a group
        // acts on the objects below it.
        auto* g = panel->AddComponent<CanvasGroup>();
        MakeButton(w, panel, "Upper", {0, 0})->onClick.Add([&] { ++upper; });
        switch (c.cover) {
            case HitCase::GroupNotInteractable:
                g->interactable = false;
                break;
            case HitCase::GroupNoRaycast:
                g->blocksRaycasts = false;
                break;
            case HitCase::RaycasterOff:
                // The raycaster is disabled in this case and removed in the next. Both must let
                // the tap through to the lower canvas.
                high->GetComponent<GraphicRaycaster>()->SetEnabled(false);
                break;
            case HitCase::NoRaycaster:
                w.Destroy(high->GetComponent<GraphicRaycaster>());
                break;
            case HitCase::None:
                break;
        }
    });
    rig.Tap(Screen({0, 0}));
    EXPECT_EQ(upper, c.upperClicks ? 1 : 0);
    EXPECT_EQ(lower, c.lowerClicks ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Covers, HitTest,
    ::testing::Values(
        HitCase{"plain", HitCase::None, true, false},
        // A non-interactable group still covers what lies below: the tap is swallowed.
        HitCase{"group_not_interactable", HitCase::GroupNotInteractable, false, false},
        HitCase{"group_lets_taps_through", HitCase::GroupNoRaycast, false, true},
        HitCase{"input_switch_off", HitCase::RaycasterOff, false, true},
        HitCase{"no_input_switch", HitCase::NoRaycaster, false, true}),
    [](const ::testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

// Opacity and hit testing are separate: alpha 0 hides the button, but blocksRaycasts keeps its
// default and the button is still found. Letting taps through takes blocksRaycasts = false, as in
// the cases above.
TEST(HitTest, AHiddenGroupStillCatchesTapsButDrawsNothing) {
    CanvasGroup* group = nullptr;
    Button* b = nullptr;
    Rig rig([&](World& w) {
        GameObject* c = MakeCanvas(w, "C", 0);
        b = MakeButton(w, c, "B", {0, 0});
        group = b->gameObject().AddComponent<CanvasGroup>();
        group->alpha = 0;
    });
    EXPECT_EQ(rig.w.ui().SelectableAt(Screen({0, 0})), b);
    EXPECT_FLOAT_EQ(UiSystem::GroupAlpha(b->gameObject()), 0.0f);
}

TEST(HitTest, GroupsMultiplyOpacityUnlessOneIgnoresItsParents) {
    GameObject* inner = nullptr;
    CanvasGroup* innerGroup = nullptr;
    Rig rig([&](World& w) {
        GameObject* c = MakeCanvas(w, "C", 0);
        GameObject* outer = w.CreateObject("Outer", c);
        outer->AddComponent<RectTransform>()->Stretch();
        outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
        inner = w.CreateObject("Inner", outer);
        inner->AddComponent<RectTransform>()->Stretch();
        innerGroup = inner->AddComponent<CanvasGroup>();
        innerGroup->alpha = 0.5f;
    });
    // 0.5 of the outer group times 0.5 of the inner one. Once the inner group ignores its parents,
    // only its own 0.5 counts. No frame runs between the two checks, so the product has to be
    // worked out on each call.
    EXPECT_FLOAT_EQ(UiSystem::GroupAlpha(*inner), 0.25f);
    innerGroup->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(UiSystem::GroupAlpha(*inner), 0.5f);
}

// The view covers window y 260 to 460 and the button 410 to 510. The first tap, at y 490, hits the
// button's rect but not the view; the second, at 440, is inside both.
TEST(HitTest, AMaskClipsTapsToItsRect) {
    int clicks = 0;
    Rig rig([&](World& w) {
        GameObject* c = MakeCanvas(w, "C", 0);
        GameObject* view = w.CreateObject("View", c);
        view->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {300, 200});
        view->AddComponent<RectMask2D>();
        // Half of the button pokes out below the view.
        MakeButton(w, view, "B", {0, -100}, {200, 100})->onClick.Add([&] { ++clicks; });
    });
    rig.Tap(Screen({0, -130}));  // outside the view
    EXPECT_EQ(clicks, 0);
    rig.Tap(Screen({0, -80}));  // inside
    EXPECT_EQ(clicks, 1);
}

// Both presses arrive in the same frame under different pointer ids, so each finger has to be
// tracked by itself. As clickOnPress is set, the counts of 1 at the end also show that the release
// adds no second click.
TEST(HitTest, TwoFingersPressTwoButtonsAtOnce) {
    int left = 0, right = 0;
    Rig rig([&](World& w) {
        GameObject* c = MakeCanvas(w, "C", 0);
        Button* l = MakeButton(w, c, "L", {-300, 0});
        l->clickOnPress = true;
        l->onClick.Add([&] { ++left; });
        Button* r = MakeButton(w, c, "R", {300, 0});
        r->clickOnPress = true;
        r->onClick.Add([&] { ++right; });
    });
    rig.w.input().QueuePointer({PointerEvent::Type::Down, Screen({-300, 0}), 1});
    rig.w.input().QueuePointer({PointerEvent::Type::Down, Screen({300, 0}), 2});
    rig.Frames(1);
    rig.w.input().QueuePointer({PointerEvent::Type::Up, Screen({-300, 0}), 1});
    rig.w.input().QueuePointer({PointerEvent::Type::Up, Screen({300, 0}), 2});
    rig.Frames(1);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
}

// ---------------------------------------------------------------- state colours

TEST(ButtonStates, HoverPressAndDisableShowTheirColoursWithTheFade) {
    Button* b = nullptr;
    Image* img = nullptr;
    Rig rig([&](World& w) {
        GameObject* c = MakeCanvas(w, "C", 0);
        b = MakeButton(w, c, "B", {0, 0});
        // The cast holds because MakeButton always makes an Image the target graphic.
        img = static_cast<Image*>(b->targetGraphic);
        // Each state gets a colour of its own, so the tint alone tells which state the fade is
        // heading for.
        b->colors.normal = {1, 1, 1, 1};
        b->colors.highlighted = {0, 1, 0, 1};
        b->colors.pressed = {1, 0, 0, 1};
        b->colors.disabled = {0, 0, 1, 1};
        b->colors.fadeDuration = 0.2f;
    });
    EXPECT_EQ(b->state(), Selectable::State::Normal);
    rig.Move(Screen({0, 0}));
    EXPECT_EQ(b->state(), Selectable::State::Highlighted);
    rig.Frames(6);  // 0.1 s of a 0.2 s fade: about halfway to green
    EXPECT_NEAR(img->tint.r, 0.5f, 0.1f);
    // Fourteen frames have now passed, more than the twelve that 0.2 s takes, so the fade has
    // ended and the tint can be compared exactly.
    rig.Frames(8);
    EXPECT_EQ(img->tint, (Color{0, 1, 0, 1}));

    rig.Down(Screen({0, 0}));
    EXPECT_EQ(b->state(), Selectable::State::Pressed);
    rig.Move(Screen({500, 0}));  // dragged off the button: no longer pressed-looking
    // Only the pressed look is ruled out here; the test leaves open which state the button falls
    // back to.
    EXPECT_NE(b->state(), Selectable::State::Pressed);
    rig.Up(Screen({500, 0}));

    b->interactable = false;
    // The flag is a plain field, and the test gives the widget one frame to notice the change
    // before it looks at the state.
    rig.Frames(1);
    EXPECT_EQ(b->state(), Selectable::State::Disabled);
    rig.Frames(15);
    EXPECT_EQ(img->tint, (Color{0, 0, 1, 1}));
    b->interactable = true;
    rig.Frames(1);
    EXPECT_NE(b->state(), Selectable::State::Disabled);
}

// A click needs the press and the release on the same button, but not at the same spot. The button
// reaches 100 to each side and 50 up and down, so (400, 0) misses it while (50, 10) still counts.
TEST(ButtonStates, ReleasingOutsideDoesNotClick) {
    int clicks = 0;
    Rig rig([&](World& w) {
        MakeButton(w, MakeCanvas(w, "C", 0), "B", {0, 0})->onClick.Add([&] { ++clicks; });
    });
    rig.Down(Screen({0, 0}));
    rig.Move(Screen({400, 0}));
    rig.Up(Screen({400, 0}));
    EXPECT_EQ(clicks, 0);
    rig.Down(Screen({0, 0}));
    rig.Up(Screen({50, 10}));
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- keyboard focus

TEST(KeyboardFocus, TabCyclesReachableButtonsAndReturnClicks) {
    std::vector<std::string> clicked;
    Button *a = nullptr, *b = nullptr, *off = nullptr;
    Rig rig([&](World& w) {
        GameObject* c = MakeCanvas(w, "C", 0);
        a = MakeButton(w, c, "A", {-300, 0});
        b = MakeButton(w, c, "B", {0, 0});
        off = MakeButton(w, c, "Off", {300, 0});
        off->interactable = false;
        // The inner lambda copies x, since the loop variable is gone by the time a click comes,
        // but refers to the shared list of names. The loop has to follow the three assignments,
        // because the braces copy the pointers as they are at that moment.
        for (Button* x : {a, b, off})
            x->onClick.Add([&clicked, x] { clicked.push_back(x->gameObject().name()); });
    });
    rig.Key(Key::Tab);
    EXPECT_EQ(rig.w.ui().currentSelected(), a);
    EXPECT_EQ(a->state(), Selectable::State::Selected);
    rig.Key(Key::Tab);
    EXPECT_EQ(rig.w.ui().currentSelected(), b);
    rig.Key(Key::Tab);  // the disabled one is skipped; focus wraps
    EXPECT_EQ(rig.w.ui().currentSelected(), a);
    rig.Key(Key::Return);
    EXPECT_EQ(clicked, std::vector<std::string>{"A"});
}

// The cover's image fills a canvas of higher order, so the button behind cannot be reached while
// it is shown. The keyboard must obey that too, even when the focus was already on the covered
// button.
TEST(KeyboardFocus, AModalCoverKeepsFocusInsideAndBlocksReturnBehindIt) {
    int behind = 0, ok = 0;
    GameObject* cover = nullptr;
    Button* okButton = nullptr;
    Rig rig([&](World& w) {
        GameObject* screen = MakeCanvas(w, "Screen", 0);
        MakeButton(w, screen, "Behind", {-300, 0})->onClick.Add([&] { ++behind; });
        GameObject* dlg = MakeCanvas(w, "Dialog", 10);
        cover = w.CreateObject("Cover", dlg);
        cover->AddComponent<RectTransform>()->Stretch();
        cover->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
        okButton = MakeButton(w, cover, "Ok", {0, 0});
        okButton->onClick.Add([&] { ++ok; });
        // The dialog starts hidden, so that the first Tab can put the focus on the button behind
        // it.
        cover->SetActive(false);
    });
    rig.Key(Key::Tab);
    Selectable* first = rig.w.ui().currentSelected();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "Behind");
    cover->SetActive(true);
    rig.Frames(1);
    rig.Key(Key::Return);  // the focused button is covered now
    EXPECT_EQ(behind, 0);
    // The focus leaves the covered button for the only one still reachable, and the next Tab wraps
    // round to the same button.
    rig.Key(Key::Tab);
    EXPECT_EQ(rig.w.ui().currentSelected(), okButton);
    rig.Key(Key::Tab);
    EXPECT_EQ(rig.w.ui().currentSelected(), okButton);
    rig.Key(Key::Return);
    EXPECT_EQ(ok, 1);
}

// ---------------------------------------------------------------- slider

struct SliderRig {
    Slider* slider = nullptr;
    RectTransform* fill = nullptr;
    RectTransform* handle = nullptr;
    std::vector<float> changes;
    // Declared last, so it is destroyed first: the World and its listeners go before the vector
    // they write to. The lambdas hold this, so the struct must stay where it was constructed.
    std::unique_ptr<Rig> rig;
    SliderRig() {
        rig = std::make_unique<Rig>([this](World& w) {
            GameObject* c = MakeCanvas(w, "C", 0);
            GameObject* go = w.CreateObject("Slider", c);
            go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {400, 40});
            go->AddComponent<Image>();
            slider = go->AddComponent<Slider>();
            GameObject* fillArea = w.CreateObject("FillArea", go);
            fillArea->AddComponent<RectTransform>()->Stretch();
            GameObject* f = w.CreateObject("Fill", fillArea);
            fill = f->AddComponent<RectTransform>();
            // With no size of its own the fill is as wide as the span between its anchors. The
            // slider therefore grows it by moving anchorMax.x: 0.25 gives 100 of the 400 units.
            fill->anchorMin = {0, 0};
            fill->anchorMax = {0, 1};
            fill->sizeDelta = {0, 0};
            f->AddComponent<Image>();
            GameObject* area = w.CreateObject("HandleArea", go);
            area->AddComponent<RectTransform>()->Stretch();
            GameObject* h = w.CreateObject("Handle", area);
            handle = h->AddComponent<RectTransform>();
            // Anchored at the left end, with its centre on the anchor. The slider moves the handle
            // by its anchor, so the pixel offset can stay 0.
            handle->Place({0, 0.5f}, {0, 0}, {30, 50});
            h->AddComponent<Image>();
            slider->fillRect = fill;
            slider->handleRect = handle;
            slider->onValueChanged.Add([this](float v) { changes.push_back(v); });
        });
    }
};

TEST(SliderTest, TapAndDragSetTheValueAndMoveFillAndHandle) {
    SliderRig s;
    // The track runs from window x 440 to 840.
    s.rig->Down({540, 360});
    // (540 - 440) / 400 = 0.25. The press alone sets the value, without waiting for a move or the
    // release.
    EXPECT_NEAR(s.slider->value(), 0.25f, 1e-4f);
    EXPECT_NEAR(s.fill->anchorMax.x, 0.25f, 1e-4f);
    EXPECT_NEAR(s.handle->anchorMin.x, 0.25f, 1e-4f);
    s.rig->Move({740, 420});  // off the track vertically: a drag keeps working
    EXPECT_NEAR(s.slider->value(), 0.75f, 1e-4f);
    s.rig->Move({1200, 360});  // past the end: clamped
    EXPECT_FLOAT_EQ(s.slider->value(), 1.0f);
    s.rig->Up({1200, 360});
    s.rig->Move({440, 360});  // a move without a press changes nothing
    EXPECT_FLOAT_EQ(s.slider->value(), 1.0f);
    // One event each for the press, the drag to 0.75 and the clamped drag to 1. The release and
    // the free move add none.
    ASSERT_EQ(s.changes.size(), 3u);
    EXPECT_FLOAT_EQ(s.changes.back(), 1.0f);
}

TEST(SliderTest, WholeNumbersRangeAndKeys) {
    SliderRig s;
    s.slider->minValue = 0;
    s.slider->maxValue = 10;
    s.slider->wholeNumbers = true;
    // A third of the way along gives 3.3 on the range 0 to 10, which whole numbers round to 3. The
    // arrow keys then step by 1.
    s.rig->Tap({440 + 400 * 0.33f, 360});
    EXPECT_FLOAT_EQ(s.slider->value(), 3.0f);
    s.rig->Key(Key::Right);  // tapped, so focused
    EXPECT_FLOAT_EQ(s.slider->value(), 4.0f);
    s.rig->Key(Key::Left);
    s.rig->Key(Key::Left);
    EXPECT_FLOAT_EQ(s.slider->value(), 2.0f);
    // A value out of range is clamped to 10 and the fill follows it, yet no event is sent.
    s.slider->SetValueWithoutNotify(20);
    EXPECT_FLOAT_EQ(s.slider->value(), 10.0f);
    EXPECT_FLOAT_EQ(s.fill->anchorMax.x, 1.0f);
    s.slider->SetValue(10);  // unchanged: no event
    // The tap and the three arrow keys make four events. Neither the silent set nor the set to the
    // same value counts.
    EXPECT_EQ(s.changes.size(), 4u);
}

// ---------------------------------------------------------------- input field

struct FieldRig {
    InputField* field = nullptr;
    Text* text = nullptr;
    Text* placeholder = nullptr;
    // The text passed with each event, in order. Like the slider's list, these are declared before
    // the rig so that they outlive the listeners that write to them.
    std::vector<std::string> ended, changed;
    std::unique_ptr<Rig> rig;
    // A limit of 0 leaves the length open: the first test types eight characters into such a
    // field.
    explicit FieldRig(int limit = 0) {
        rig = std::make_unique<Rig>([this, limit](World& w) {
            GameObject* c = MakeCanvas(w, "C", 0);
            GameObject* go = w.CreateObject("Field", c);
            go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {500, 70});
            go->AddComponent<Image>();
            field = go->AddComponent<InputField>();
            field->characterLimit = limit;
            GameObject* t = w.CreateObject("Text", go);
            t->AddComponent<RectTransform>()->Stretch(10, 0, 10, 0);
            text = t->AddComponent<Text>();
            text->alignment = TextAlign::MiddleLeft;
            GameObject* p = w.CreateObject("Placeholder", go);
            p->AddComponent<RectTransform>()->Stretch(10, 0, 10, 0);
            placeholder = p->AddComponent<Text>();
            placeholder->text = "Name";
            field->textComponent = text;
            field->placeholder = placeholder;
            field->onEndEdit.Add([this](const std::string& s) { ended.push_back(s); });
            field->onValueChanged.Add([this](const std::string& s) { changed.push_back(s); });
        });
    }
};

TEST(InputFieldTest, TapTypeBackspaceAndReturn) {
    FieldRig f;
    EXPECT_TRUE(f.placeholder->enabled());
    f.rig->Type("ignored");  // not focused yet
    EXPECT_EQ(f.field->text, "");
    f.rig->Tap({640, 360});
    ASSERT_TRUE(f.field->isFocused());
    f.rig->Type("Sprint");
    f.rig->Type("走者");
    EXPECT_EQ(f.field->text, "Sprint走者");
    EXPECT_EQ(f.text->text, "Sprint走者");
    EXPECT_FALSE(f.placeholder->enabled());
    f.rig->Key(Key::Backspace);  // one whole character, not one byte
    EXPECT_EQ(f.field->text, "Sprint走");
    f.rig->Key(Key::Return);
    EXPECT_FALSE(f.field->isFocused());
    // Return hands over the text as it stood after the backspace and closes the edit, so the "x"
    // typed next is dropped.
    EXPECT_EQ(f.ended, std::vector<std::string>{"Sprint走"});
    f.rig->Type("x");
    f.rig->Key(Key::Return);
    EXPECT_EQ(f.field->text, "Sprint走");
    EXPECT_EQ(f.ended.size(), 1u);
    // One event for each piece of text typed and one for the backspace. A piece counts once
    // however many characters it holds, and ignored text does not count.
    EXPECT_EQ(f.changed.size(), 3u);
}

// Three kanji, "a" and "b" make five characters once the tab is dropped, so the "c" no longer
// fits. In UTF-8 that text takes 11 bytes, so a limit that counted bytes would cut it short.
TEST(InputFieldTest, CharacterLimitCountsCharactersAndControlKeysAreDropped) {
    FieldRig f(5);
    f.rig->Tap({640, 360});
    f.rig->Type("日本語\tab");
    f.rig->Type("c");
    EXPECT_EQ(f.field->text, "日本語ab");
    EXPECT_EQ(InputField::CodePoints(f.field->text), 5u);
}

TEST(InputFieldTest, TappingElsewhereEndsTheEditAndTheCaretBlinks) {
    FieldRig f;
    f.rig->Tap({640, 360});
    EXPECT_TRUE(f.field->CaretVisible());
    f.rig->Frames(40);  // 0.67 s into a 0.85/s blink: in the dark half
    EXPECT_FALSE(f.field->CaretVisible());
    f.rig->Type("a");  // typing lights it again
    EXPECT_TRUE(f.field->CaretVisible());
    // The field covers window x 390 to 890 and y 325 to 395, so this tap lands on nothing. It ends
    // the edit and still reports the text, as Return does.
    f.rig->Tap({100, 100});
    EXPECT_FALSE(f.field->isFocused());
    EXPECT_FALSE(f.field->CaretVisible());
    EXPECT_EQ(f.ended, std::vector<std::string>{"a"});
    f.rig->Key(Key::Tab);  // focus by keyboard, then Return starts editing
    f.rig->Key(Key::Return);
    EXPECT_TRUE(f.field->isFocused());
}

// ---------------------------------------------------------------- scroll view

struct ScrollRig {
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    int itemClicks = 0;
    // The same order and the same captured this as in the slider's struct: the World goes first,
    // and the object must not be moved.
    std::unique_ptr<Rig> rig;
    // A 400×300 view at the window's centre (window y 210..510) over a 1000-tall list.
    ScrollRig() {
        rig = std::make_unique<Rig>([this](World& w) {
            GameObject* c = MakeCanvas(w, "C", 0);
            GameObject* view = w.CreateObject("View", c);
            view->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {400, 300});
            view->AddComponent<Image>();
            view->AddComponent<RectMask2D>();
            scroll = view->AddComponent<ScrollRect>();
            GameObject* list = w.CreateObject("Content", view);
            content = list->AddComponent<RectTransform>();
            // The content hangs from the view's top edge and is as wide as the view. Its y offset
            // is 0 at the top of the list and grows as the list scrolls down, up to 1000 - 300 =
            // 700.
            content->anchorMin = {0, 1};
            content->anchorMax = {1, 1};
            content->pivot = {0.5f, 1};
            content->sizeDelta = {0, 1000};
            scroll->content = content;
            Button* item = MakeButton(w, list, "Item", {0, 0}, {300, 80});
            RectTransform* rt = item->gameObject().GetComponent<RectTransform>();
            // The item is anchored to the content's top with its centre 60 below, so it covers 20
            // to 100 and moves with the list.
            rt->anchorMin = rt->anchorMax = {0.5f, 1};
            rt->anchoredPosition = {0, -60};
            item->onClick.Add([this] { ++itemClicks; });
        });
    }
    float y() const { return content->anchoredPosition.y; }
};

TEST(ScrollRectTest, DragMovesTheContentAndStopsAtTheEdges) {
    ScrollRig s;
    EXPECT_FLOAT_EQ(s.scroll->verticalNormalizedPosition(), 1.0f);
    s.rig->Down({640, 480});
    s.rig->Move({640, 380});  // finger up by 100 px: the list moves up
    EXPECT_NEAR(s.y(), 100, 1e-3);
    // The offset is worked out from the press at y 480: 600 would give -120, which is held at 0.
    // The next move would give 2480 and is held at 700.
    s.rig->Move({640, 600});  // pulled down past the top: held at the top
    EXPECT_NEAR(s.y(), 0, 1e-3);
    s.rig->Move({640, -2000});  // far up: held at the bottom, 1000 - 300
    EXPECT_NEAR(s.y(), 700, 1e-3);
    EXPECT_FLOAT_EQ(s.scroll->verticalNormalizedPosition(), 0.0f);
    s.rig->Up({640, -2000});
    // Half of the 700 units of travel. This also shows that the position can be set from code
    // after a drag.
    s.scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(s.y(), 350, 1e-3);
}

TEST(ScrollRectTest, AFlingCoastsDecaysAndClamps) {
    ScrollRig s;
    s.rig->Down({640, 500});
    for (int i = 1; i <= 6; ++i) s.rig->Move({640, 500.0f - 10 * i});  // 600 units/s upwards
    s.rig->Up({640, 440});
    float v0 = s.scroll->velocity.y;
    // Only a loose lower bound for the launch speed; the decay below is checked as a ratio, which
    // does not depend on it.
    EXPECT_GT(v0, 200);
    float y0 = s.y();
    s.rig->Frames(1);
    EXPECT_GT(s.y(), y0);  // still moving after the finger left
    s.rig->Frames(59);     // one second on: the speed is down to about 13.5 %
    EXPECT_NEAR(s.scroll->velocity.y / v0, 0.135f, 0.03f);
    s.rig->Frames(600);
    // Decay by a factor alone would come close to zero but not reach it, so this needs the coast
    // to be cut off once it is slow enough.
    EXPECT_EQ(s.scroll->velocity.y, 0);
    EXPECT_LE(s.y(), 700.001f);

    // A strong fling into the end stops there with no speed left.
    s.scroll->SetVerticalNormalizedPosition(1);
    s.rig->Down({640, 500});
    // The drag itself covers 320 of the 700 units, so the coast has to do the rest and run into
    // the end.
    for (int i = 1; i <= 4; ++i) s.rig->Move({640, 500.0f - 80 * i});
    s.rig->Up({640, 180});
    s.rig->Frames(120);
    EXPECT_NEAR(s.y(), 700, 1e-3);
    EXPECT_EQ(s.scroll->velocity.y, 0);
}

TEST(ScrollRectTest, ManyMovesInOneFrameEndWhereTheLastOneIs) {
    ScrollRig s;
    s.rig->Down({640, 480});
    // The moves go straight into the queue, so a single frame handles all ten. The list must end
    // at 10 * 12 = 120, with no move lost or counted twice.
    for (int i = 1; i <= 10; ++i)
        s.rig->w.input().QueuePointer({PointerEvent::Type::Move, {640, 480.0f - 12 * i}, 0});
    s.rig->Frames(1);
    EXPECT_NEAR(s.y(), 120, 1e-3);
    s.rig->Up({640, 360});
}

// Both halves use the drag that coasts in the fling test. They end near 60 and 120, far from
// either edge, so the list stands still because of StopMovement or the missing inertia and not
// because it was clamped.
TEST(ScrollRectTest, StopMovementAndNoInertia) {
    ScrollRig s;
    s.rig->Down({640, 500});
    for (int i = 1; i <= 6; ++i) s.rig->Move({640, 500.0f - 10 * i});
    s.rig->Up({640, 440});
    s.scroll->StopMovement();
    float y0 = s.y();
    s.rig->Frames(10);
    EXPECT_FLOAT_EQ(s.y(), y0);

    s.scroll->inertia = false;
    s.rig->Down({640, 500});
    for (int i = 1; i <= 6; ++i) s.rig->Move({640, 500.0f - 10 * i});
    s.rig->Up({640, 440});
    float y1 = s.y();
    s.rig->Frames(10);
    EXPECT_FLOAT_EQ(s.y(), y1);
}

TEST(ScrollRectTest, ADragThatStartsOnAnItemScrollsWithoutClickingIt) {
    ScrollRig s;
    // The item's centre is 60 below the view's top (window y 210): window y 270.
    s.rig->Tap({640, 270});
    EXPECT_EQ(s.itemClicks, 1);
    s.rig->Down({640, 270});
    s.rig->Move({640, 250});
    s.rig->Move({640, 220});
    EXPECT_NEAR(s.y(), 50, 1e-3);  // the list follows the finger from where it went down
    s.rig->Up({640, 220});
    // The list has moved up by 50, so the item now covers window y 180 to 260 and the finger is
    // still on it at 220. The click is missing because the press became a drag, not because the
    // finger left the item.
    EXPECT_EQ(s.itemClicks, 1);
    EXPECT_GT(s.y(), 50);  // and coasts on after the release
}

}  // namespace
