// The localisation components and the screen adaptation: what each picks for either language
// when its lists are complete, short or missing; which way the canvas scales for a window's
// shape; the safe area read once per run; panels moved on narrow screens; pictures fitted.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Device.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "game/app/Localizers.h"
#include "game/app/ScreenAdaptation.h"
#include "game/app/UiStyle.h"
#include "support/SceneRig.h"

namespace {

using namespace engine;
using testing_support::SceneRig;

// Builds small scenes around one component at a time and checks what it does to texts, pictures,
// objects, canvases and panels. A SceneRig takes a callback that fills the world; the components
// have started by the time it returns, so lists set inside the callback act at start, while later
// changes need an explicit call or more frames. Language index 0 is English and 1 is Japanese
// throughout, and a list without an entry for the index leaves the scene's value alone. The safe
// area is the one state shared between scenes: it is static and has to be reset around its test.
Text* MakeLabel(World& w, const std::string& text) {
    GameObject* canvas = ui_style::MakeCanvas(w, "Canvas", 0);
    return ui_style::MakeText(w, canvas, "Label", text, 20, {0.5f, 0.5f}, {0, 0}, {200, 40});
}

// One row of the table: the list given to the localiser, the language index asked for, and the
// text the label must then show. "scene" stands for the text the label was built with.
struct TextCase {
    const char* name;
    std::vector<std::string> strings;
    int idx;
    const char* shown;
};

TEST(TextLocalizerMulti, PicksTheEntryOfTheLanguageOrKeepsTheSceneText) {
    const TextCase cases[] = {
        {"english", {"Start", "スタート"}, 0, "Start"},
        {"japanese", {"Start", "スタート"}, 1, "スタート"},
        {"empty entry keeps the scene's text", {"Start", ""}, 1, "scene"},
        {"short list keeps the scene's text", {"Start"}, 1, "scene"},
        {"no list at all", {}, 0, "scene"},
        {"a diamond is a line break", {"Tap◆to run", ""}, 0, "Tap\nto run"},
        {"every diamond", {"a◆b◆c", ""}, 0, "a\nb\nc"},
    };
    for (const TextCase& c : cases) {
        TextLocalizerMulti* loc = nullptr;
        Text* t = nullptr;
        // The callback keeps pointers to what it builds, valid as long as the rig lives. A new rig
        // for each row gives each its own untouched "scene" label, so no row sees the text left by
        // the one before.
        SceneRig rig([&](World& w) {
            t = MakeLabel(w, "scene");
            loc = t->gameObject().AddComponent<TextLocalizerMulti>();
        });
        // Started with the two empty entries a new localiser has: the scene's text stays.
        EXPECT_EQ(t->text, "scene");
        loc->localizedStrings = c.strings;
        loc->ChangeLocalizedText(c.idx);
        EXPECT_EQ(t->text, c.shown) << c.name;
    }
}

TEST(TextLocalizerMulti, FontFaceSizeAndSpacingOnlyWhereTheListHasAnEntry) {
    TextLocalizerMulti* loc = nullptr;
    Text* t = nullptr;
    SceneRig rig([&](World& w) {
        t = MakeLabel(w, "scene");
        loc = t->gameObject().AddComponent<TextLocalizerMulti>();
        // The three lists differ in length on purpose: fonts cover both languages, sizes only
        // English, and line spacings neither, so each property has to check its own list.
        loc->localizedFonts = {"Regular", "Bold"};
        loc->localizedFontSizes = {30};
        loc->localizedLineSpacings = {};
    });
    // Started with no profile: English.
    EXPECT_FALSE(t->bold);
    EXPECT_EQ(t->fontSize, 30);
    loc->TestChangeJapanese();
    // The font entry at index 1, "Bold", shows up as the label's bold flag.
    EXPECT_TRUE(t->bold);
    EXPECT_EQ(t->fontSize, 30);  // no size for Japanese: unchanged
    EXPECT_EQ(t->lineSpacing, 1);
}

TEST(TextLocalizerMulti, SwitchingAllReachesHiddenTextsAndTheManagersObject) {
    Text *shown = nullptr, *hidden = nullptr, *managers = nullptr;
    GameObject* managerObject = nullptr;
    SceneRig rig([&](World& w) {
        shown = MakeLabel(w, "");
        // The arguments run Japanese first, then English, the reverse of the order in
        // localizedStrings, where English is entry 0.
        LocalizeText(shown, "はい", "Yes");
        hidden = ui_style::MakeText(w, &shown->gameObject(), "Hidden", "", 20, {0.5f, 0.5f}, {0, 0},
                                    {100, 30});
        LocalizeText(hidden, "いいえ", "No");
        // Inactive before the switch, so the search for texts has to include inactive objects or
        // this label would keep its old language.
        hidden->gameObject().SetActive(false);
        managerObject = w.CreateObject("Manager");
        managers =
            ui_style::MakeText(w, managerObject, "Msg", "", 20, {0.5f, 0.5f}, {0, 0}, {100, 30});
        LocalizeText(managers, "読み込み中", "Loading");
    });
    EXPECT_EQ(shown->text, "Yes");
    ChangeAllLocalizedTexts(rig.w, 1, nullptr);
    EXPECT_EQ(shown->text, "はい");
    EXPECT_EQ(hidden->text, "いいえ");
    ChangeAllLocalizedTexts(rig.w, 0, managerObject);
    EXPECT_EQ(hidden->text, "No");
    EXPECT_EQ(managers->text, "Loading");
}

// Makes an opaque white picture of the given size, four bytes to a pixel. The width is widened
// before the multiplication so that the byte count is not computed in int.
std::shared_ptr<RgbaImage> Picture(int w, int h) {
    auto p = std::make_shared<RgbaImage>();
    p->width = w;
    p->height = h;
    p->pixels.assign(static_cast<std::size_t>(w) * h * 4, 255);
    return p;
}

TEST(ImageLocalizerMulti, PictureNativeSizeAndHorizontalScalePerLanguage) {
    RawImage* img = nullptr;
    ImageLocalizerMulti* loc = nullptr;
    auto en = Picture(120, 40), jp = Picture(90, 30);
    SceneRig rig([&](World& w) {
        GameObject* canvas = ui_style::MakeCanvas(w, "Canvas", 0);
        GameObject* go = w.CreateObject("Logo", canvas);
        // Starts at 10 by 10, a size neither picture has, so a sizeDelta of 120 by 40 can only
        // come from the picture itself.
        go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {10, 10});
        img = go->AddComponent<RawImage>();
        loc = go->AddComponent<ImageLocalizerMulti>();
        loc->sprits = {en, jp};
        loc->useScalingX = true;
        // Only English has a scale; the switch to Japanese must leave x as it is instead of
        // reading past the list.
        loc->scaleXs = {1.0f};
    });
    EXPECT_EQ(img->texture, en);
    EXPECT_EQ(img->gameObject().GetComponent<RectTransform>()->sizeDelta, (Vec2{120, 40}));
    loc->ChangeLocalizedImage(1);
    EXPECT_EQ(img->texture, jp);
    EXPECT_EQ(img->gameObject().GetComponent<RectTransform>()->sizeDelta, (Vec2{90, 30}));
    EXPECT_EQ(img->transform().localScale.x, 1.0f);  // no scale for Japanese: unchanged
    // Shortens the list while the Japanese picture is showing. Index 1 is now out of range, and
    // falling back to entry 0 would wrongly bring the English picture back.
    loc->sprits = {en};
    loc->ChangeLocalizedImage(1);  // no Japanese picture: unchanged
    EXPECT_EQ(img->texture, jp);
}

TEST(OnOffByLangMulti, ShowsTheObjectOfTheLanguageOnlyWhenTheListReachesIt) {
    GameObject *a = nullptr, *b = nullptr;
    OnOffByLangMulti* onoff = nullptr;
    SceneRig rig([&](World& w) {
        a = w.CreateObject("EN");
        b = w.CreateObject("JP");
        onoff = w.CreateObject("Switch")->AddComponent<OnOffByLangMulti>();
        onoff->targetObjects = {a, b};
    });
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    onoff->ChangeOnOff(1);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    // Two objects give the valid indices 0 and 1. Index 2 must not switch everything off, which a
    // plain comparison of each position with the index would do.
    onoff->ChangeOnOff(2);  // beyond the list: nothing changes
    EXPECT_TRUE(b->activeSelf());
}

TEST(CanvasScalerMatchChanger, NarrowerThanSixteenByNineMatchesWidth) {
    struct Case {
        Vec2 screen;
        float match;
    };
    // A match of 0 follows the width and 1 the height. The limit itself belongs to the height:
    // 1280 by 720 is exactly 16:9 and gives 1, while 1279 by 720 is about 1.776, just below 1.778,
    // and gives 0.
    const Case cases[] = {{{1024, 768}, 0},  {{800, 600}, 0},   {{480, 720}, 0},
                          {{1280, 720}, 1},  {{1920, 1080}, 1}, {{2340, 1080}, 1},
                          {{2560, 1080}, 1}, {{1279, 720}, 0}};
    for (const Case& c : cases) EXPECT_EQ(CanvasScalerMatchChanger::MatchFor(c.screen), c.match);

    Canvas* canvas = nullptr;
    SceneRig rig(
        [&](World& w) { canvas = ui_style::MakeCanvas(w, "Canvas", 0)->GetComponent<Canvas>(); });
    EXPECT_EQ(canvas->matchWidthOrHeight, 1);
    // A portrait window: the canvas keeps 1280 units of width and grows in height.
    rig.w.SetRenderer(std::make_unique<NullRenderBackend>(Vec2{480, 720}));
    // The match is worked out again while frames run, so a window that changes shape after the
    // start is followed.
    rig.Frames(1);
    EXPECT_EQ(canvas->matchWidthOrHeight, 0);
    // With the width matched, the scale is 480 / 1280 = 0.375, and the height becomes 720 / 0.375
    // = 1920 units.
    EXPECT_NEAR(canvas->CanvasSize().x, 1280, 0.5f);
    EXPECT_NEAR(canvas->CanvasSize().y, 1920, 0.5f);
}

TEST(SafeAreaCanvas, TheAreaIsReadOnceAndGivesThePanelsAnchors) {
    // The stored area outlives a scene, so a value left by an earlier test would be used here in
    // place of the first reading. The reset at the end keeps this test's area from later ones.
    SafeAreaCanvas::safeAreaTmp.reset();
    // Plays one scene from start to finish on a 1000 by 500 screen with the given safe area and
    // returns the panel's anchors. They are returned by value, since the panel goes away with the
    // rig.
    auto run = [](RectF area) {
        RectTransform* panel = nullptr;
        CanvasGroup* group = nullptr;
        SceneRig rig([&](World& w) {
            auto dev = std::make_unique<FakeDeviceInfo>();
            dev->screen = {1000, 500};
            dev->safe = area;
            w.SetDevice(std::move(dev));
            GameObject* p = ui_style::MakeSafeAreaPanel(w, ui_style::MakeCanvas(w, "Canvas", 0));
            panel = p->GetComponent<RectTransform>();
            group = p->GetComponent<CanvasGroup>();
        });
        EXPECT_EQ(group->alpha, 0);  // hidden until the area is applied
        rig.Frames(2);
        EXPECT_EQ(group->alpha, 1);
        return std::pair{panel->anchorMin, panel->anchorMax};
    };
    auto [min1, max1] = run({50, 20, 900, 460});
    // Anchors are fractions of the screen: 50 / 1000 and 20 / 500 for the lower corner, (50 + 900)
    // / 1000 and (20 + 460) / 500 for the upper one.
    EXPECT_EQ(min1, (Vec2{0.05f, 0.04f}));
    EXPECT_EQ(max1, (Vec2{0.95f, 0.96f}));
    // A later change (a rotation) is not read again in this run.
    auto [min2, max2] = run({0, 0, 1000, 500});
    // Reading the full-screen area afresh would have given anchors 0 and 1; equal anchors show
    // that the stored area was used.
    EXPECT_EQ(min2, min1);
    EXPECT_EQ(max2, max1);
    SafeAreaCanvas::safeAreaTmp.reset();
}

TEST(PanelPositionChangerForAd, MovesThePanelOnlyBelowTheWidthLimit) {
    for (float width : {720.0f, 1080.0f}) {
        RectTransform* rt = nullptr;
        SceneRig rig([&](World& w) {
            // The window size has to be in place before the component starts, because the panel is
            // moved at the start.
            w.SetRenderer(std::make_unique<NullRenderBackend>(Vec2{width, 960}));
            GameObject* canvas = ui_style::MakeCanvas(w, "Canvas", 0);
            GameObject* p = w.CreateObject("Panel", canvas);
            rt = p->AddComponent<RectTransform>();
            rt->anchoredPosition = {0, 100};
            p->AddComponent<PanelPositionChangerForAd>();
        });
        // At 720 by 960 the shape is 0.75, and 0.75 / 0.5625 is about 1.333, so y goes from 100 to
        // about 133.3. At 1080 the width is over the limit of 760 and y stays 100.
        const float rate = (width / 960.0f) / 0.5625f;
        EXPECT_NEAR(rt->anchoredPosition.y, width < 760 ? 100 * rate : 100, 1e-3) << width;
    }
}

TEST(FixAspectExtensions, ThePictureFitsItsBoxWithoutDistortionWhateverItsAnchors) {
    RawImage *fixed = nullptr, *stretched = nullptr;
    SceneRig rig([&](World& w) {
        GameObject* canvas = ui_style::MakeCanvas(w, "Canvas", 0);
        GameObject* box = w.CreateObject("Box", canvas);
        box->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {400, 300});
        GameObject* a = w.CreateObject("A", box);
        a->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {300, 300});
        fixed = a->AddComponent<RawImage>();
        GameObject* b = w.CreateObject("B", box);
        b->AddComponent<RectTransform>()->Stretch();
        stretched = b->AddComponent<RawImage>();
    });
    fixed->texture = Picture(200, 100);
    FixAspectExtensions::FixAspect(*fixed);
    // The smaller of the two ratios wins: 300 / 200 = 1.5 against 300 / 100 = 3, so the picture
    // becomes 300 by 150.
    EXPECT_EQ(fixed->gameObject().GetComponent<RectTransform>()->size(), (Vec2{300, 150}));
    stretched->texture = Picture(100, 200);
    // With stretched anchors sizeDelta is relative to the parent and not the size itself, so the
    // check reads size(). The box is passed in: 400 / 100 = 4 against 300 / 200 = 1.5 gives 150 by
    // 300.
    FixAspectExtensions::FixAspect(*stretched, {400, 300});
    EXPECT_EQ(stretched->gameObject().GetComponent<RectTransform>()->size(), (Vec2{150, 300}));
}

}  // namespace
