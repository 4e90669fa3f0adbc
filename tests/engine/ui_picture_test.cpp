// The widgets drawn by the off-screen SDL renderer: buttons in their five states, a slider, input
// fields with caret and placeholder, a clipped scroll view and filled images. The picture is
// saved (under $ZIPFOOT_SHOTS_DIR, default a temporary folder) and checked at a few pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/World.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "support/ShotsDir.h"

using namespace engine;

namespace {

// The four colours are opaque and lie far enough apart for the pixel checks to tell them from each
// other: kBack and kRow, for example, differ by 0.57 in red, against a tolerance of 0.06.
const Color kBack{0.93f, 0.95f, 0.98f, 1};
const Color kInk{0.13f, 0.15f, 0.22f, 1};
const Color kOrange{0.96f, 0.42f, 0.13f, 1};
const Color kRow{0.36f, 0.68f, 0.95f, 1};

// Cuts the coordinates down to whole pixels and reads a row-major buffer of four bytes per pixel:
// (10.7, 2.3) in a 1280-wide image starts at byte (2 * 1280 + 10) * 4 = 10280. The point must lie
// inside the image, as nothing checks it. The stored alpha is dropped and reported as 1.
Color PixelAt(const RgbaImage& img, float x, float y) {
    const std::uint8_t* p =
        &img.pixels[(static_cast<std::size_t>(y) * img.width + static_cast<std::size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
}

// Each channel must differ by less than the tolerance, which is about 15 steps of 255 by default.
// Alpha takes no part.
bool Near(Color a, Color b, float tol = 0.06f) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}

// The label hangs on its parent's centre in a 260×40 box. The Text is returned so that callers can
// override colour, weight or alignment, and reach the RectTransform through its object.
Text* Label(World& w, GameObject* parent, const std::string& s, Vec2 pos, float size = 24) {
    GameObject* go = w.CreateObject("Label", parent);
    go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, pos, {260, 40});
    auto* t = go->AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->color = kInk;
    return t;
}

Button* StateButton(World& w, GameObject* parent, const std::string& name, Vec2 pos) {
    GameObject* go = w.CreateObject(name, parent);
    go->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, pos, {200, 70});
    auto* img = go->AddComponent<Image>();
    img->shape = ImageShape::Rounded;
    // Half of the 70 height, so the ends are full half circles and the top edge is straight from
    // 35 to 165.
    img->cornerRadius = 35;
    img->color = kOrange;
    auto* b = go->AddComponent<Button>();
    b->targetGraphic = img;
    b->colors.highlighted = {1, 0.8f, 0.6f, 1};
    b->colors.pressed = {0.7f, 0.7f, 0.7f, 1};
    b->colors.selected = {0.9f, 0.9f, 1, 1};
    b->colors.disabled = {0.6f, 0.6f, 0.6f, 0.5f};
    // With no fade a state shows its final colour at once, so the picture cannot catch a button
    // halfway between two colours.
    b->colors.fadeDuration = 0;
    Text* t = Label(w, go, name, {0, 0}, 26);
    t->color = Color::White();
    t->bold = true;
    return b;
}

TEST(UiPicture, WidgetsDrawAndClip) {
    std::string error;
    auto renderer = MakeOffscreenRenderer(1280, 720, error);
    // A machine that cannot create the renderer skips the test and shows the reason instead of
    // failing.
    if (!renderer) GTEST_SKIP() << "no off-screen renderer: " << error;
    World w;
    // The World takes over the renderer here, so from now on it is reached only through w.
    w.SetRenderer(std::move(renderer));
    w.renderer().clearColor = kBack;
    // The scene builder fills these pointers. They point at components that live in the World, so
    // they must not be used before the scene is built.
    Slider* slider = nullptr;
    InputField* field = nullptr;
    ScrollRect* scroll = nullptr;
    Image* radial = nullptr;
    w.RegisterScene("Gallery", [&](World& world, Scene&) {
        GameObject* c = world.CreateObject("Canvas");
        c->AddComponent<Canvas>();
        c->AddComponent<RectTransform>();
        c->AddComponent<GraphicRaycaster>();
        const char* names[] = {"Normal", "Hover", "Pressed", "Disabled"};
        // The centres fall at x = -420, -140, 140 and 420, which leaves gaps of 80 between the
        // 200-wide buttons.
        for (int i = 0; i < 4; ++i) StateButton(world, c, names[i], {-420.0f + 280 * i, 260});
        slider = MakeSlider(world, c, "Volume", {0.5f, 0.5f}, {-300, 120}, {480, 44});
        // 0.6 lies between the two places sampled on the track later, 0.3 and 0.85; a value
        // outside that range would break those checks.
        slider->SetValueWithoutNotify(0.6f);
        Label(world, c, "音量 Volume", {-300, 170});
        field = MakeInputField(world, c, "Name", {0.5f, 0.5f}, {-300, 10}, {480, 70},
                               "名前を入力 / Your name");
        MakeInputField(world, c, "Empty", {0.5f, 0.5f}, {-300, -90}, {480, 70},
                       "名前を入力 / Your name");
        scroll = MakeScrollView(world, c, "List", {0.5f, 0.5f}, {330, -30}, {420, 300},
                                Color{1, 1, 1, 1});
        // Twelve rows of 60 make 720, more than the 300-tall view, so there is something to clip.
        scroll->content->sizeDelta.y = 12 * 60;
        for (int i = 0; i < 12; ++i) {
            GameObject* row =
                world.CreateObject("Row" + std::to_string(i), &scroll->content->gameObject());
            auto* rt = row->AddComponent<RectTransform>();
            // Each row stretches across the content, 16 narrower than it, and hangs from its top
            // edge. Row 1 runs from 64 to 116 below that edge, leaving 8 between neighbours.
            rt->anchorMin = {0, 1};
            rt->anchorMax = {1, 1};
            rt->pivot = {0.5f, 1};
            rt->anchoredPosition = {0, -60.0f * i - 4};
            rt->sizeDelta = {-16, 52};
            auto* img = row->AddComponent<Image>();
            img->shape = ImageShape::Rounded;
            img->cornerRadius = 12;
            img->color = kRow;
            Text* t = Label(world, row, std::to_string(i + 1) + "位  ランナー Runner", {0, 0}, 24);
            t->color = Color::White();
            t->gameObject().GetComponent<RectTransform>()->Stretch(12, 0, 12, 0);
            t->alignment = TextAlign::MiddleLeft;
        }
        GameObject* dial = world.CreateObject("Dial", c);
        dial->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {-420, -240}, {110, 110});
        radial = dial->AddComponent<Image>();
        radial->shape = ImageShape::Circle;
        radial->fillMethod = FillMethod::Radial360;
        radial->fillAmount = 0.7f;
        radial->color = kOrange;
        GameObject* bar = world.CreateObject("Bar", c);
        bar->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {-180, -240}, {260, 36});
        auto* barImg = bar->AddComponent<Image>();
        barImg->fillMethod = FillMethod::Horizontal;
        barImg->fillAmount = 0.45f;
        barImg->color = kRow;
    });
    w.LoadScene("Gallery");
    auto frame = [&] { w.RunFrame(1.0 / 60); };
    frame();
    auto centre = [&](const char* name) {
        RectF r = w.Find(name)->GetComponent<RectTransform>()->ScreenRect();
        return Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    };
    w.Find("Disabled")->GetComponent<Button>()->interactable = false;
    w.input().QueuePointer({PointerEvent::Type::Move, centre("Hover"), 0});
    frame();
    // Pointer 1 is never released, so this button stays pressed until the picture is taken, while
    // pointer 0 keeps resting on "Hover".
    w.input().QueuePointer({PointerEvent::Type::Down, centre("Pressed"), 1});
    frame();
    // Tab walks the focus to the name field (after the three buttons and the slider); Return
    // starts the edit, and the typed text goes in.
    for (int i = 0; i < 5 && w.ui().currentSelected() != field; ++i) {
        w.input().QueueKeyDown(Key::Tab);
        frame();
    }
    ASSERT_EQ(w.ui().currentSelected(), field);
    w.input().QueueKeyDown(Key::Return);
    frame();
    ASSERT_TRUE(field->isFocused());
    w.input().QueueText("走者 Sprint");
    frame();
    // 1 is the top of the list and 0 the bottom. With a 300-tall viewport the travel is 420, so
    // 0.8 scrolls down by 84 and leaves rows cut at the edges.
    scroll->SetVerticalNormalizedPosition(0.8f);
    frame();
    frame();

    RgbaImage img;
    ASSERT_TRUE(w.renderBackend()->ReadPixels(img));
    // The picture is saved before the pixel checks, so it is there to look at when one of them
    // fails.
    const std::string dir = testing_support::ShotsDir();
    ASSERT_TRUE(SavePng(img, dir + "/ui_widgets.png"));

    // Slider: fill colour left of the value, track colour right of it.
    RectF track = w.Find("Track")->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_TRUE(Near(PixelAt(img, track.x + track.w * 0.3f, track.y + track.h * 0.5f), kOrange));
    EXPECT_FALSE(Near(PixelAt(img, track.x + track.w * 0.85f, track.y + track.h * 0.5f), kOrange));
    // Scroll view: rows inside the viewport, the background right under it (clipped rows).
    RectF view = w.Find("Viewport")->GetComponent<RectTransform>()->ScreenRect();
    RectF list = w.Find("List")->GetComponent<RectTransform>()->ScreenRect();
    // The point may fall into the 8-pixel gap between two rows. Rows repeat every 60, so a second
    // point 30 lower cannot be in a gap as well.
    EXPECT_TRUE(Near(PixelAt(img, view.x + 20, view.y + view.h * 0.5f), kRow) ||
                Near(PixelAt(img, view.x + 20, view.y + view.h * 0.5f + 30), kRow));
    EXPECT_TRUE(Near(PixelAt(img, list.x + 40, list.y + list.h + 12), kBack)) << "row drawn below";
    // State colours: the pressed button is darker than the normal one.
    auto face = [&](const char* name) {
        // Eight pixels below the top edge is inside the button but above its label, whose 40-tall
        // box starts 15 down.
        RectF r = w.Find(name)->GetComponent<RectTransform>()->ScreenRect();
        return PixelAt(img, r.x + r.w * 0.5f, r.y + 8);
    };
    // Orange has red 0.96; times the pressed colour's 0.7 that is about 0.67, well past the margin
    // of 0.15. For hover, green goes from 0.42 to about 0.34.
    EXPECT_LT(face("Pressed").r, face("Normal").r - 0.15f);
    EXPECT_LT(face("Hover").g, face("Normal").g - 0.05f);
    EXPECT_GT(face("Disabled").b, face("Normal").b + 0.2f);  // half see-through, greyed
    // The focus ring sits just outside the focused field.
    RectF f = w.Find("Name")->GetComponent<RectTransform>()->ScreenRect();
    Color ring = PixelAt(img, f.x + f.w * 0.5f, f.y - 5);
    EXPECT_GT(ring.r, 0.9f);
    EXPECT_GT(ring.g, 0.7f);
    EXPECT_LT(ring.b, 0.4f);
    EXPECT_EQ(field->text, "走者 Sprint");
}

}  // namespace
