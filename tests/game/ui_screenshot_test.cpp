// Pictures of the common message dialog over the title hub, in both languages, drawn by the
// off-screen SDL renderer. Each picture is saved as a PNG (under $ZIPFOOT_SHOTS_DIR, default a
// temporary folder) and checked at a few pixels: the box is there, the buttons of the asked
// variants are there, the screen behind is dimmed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "engine/render/RenderBackend.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/UiStyle.h"
#include "game/screens/TitleController.h"
#include "support/ShotsDir.h"
#include "support/TestApp.h"

namespace {

using testing_support::TestApp;
using testing_support::TestAppOptions;

using testing_support::ShotsDir;

engine::Color PixelAt(const engine::RgbaImage& img, engine::Vec2 p) {
    int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    const std::uint8_t* px = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
}

bool Near(engine::Color a, engine::Color b, float tol = 0.08f) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}

// A point on a button's face above its centred label.
engine::Vec2 FacePoint(engine::GameObject* go) {
    engine::RectF r = go->GetComponent<engine::RectTransform>()->ScreenRect();
    return {r.x + r.w * 0.5f, r.y + r.h * 0.14f};
}

struct Shot {
    const char* file;
    engine::SystemLanguage language;
    const char* hubButton;  // what the player taps on the title hub; empty: "coming soon"
    const char* visible[2];
    const char* hidden[2];
};

// Names the case in test output (gtest would print its raw bytes).
void PrintTo(const Shot& c, std::ostream* os) {
    *os << c.file;
}

class UiScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(UiScreenshot, MessageDialogOverTitleHub) {
    const Shot& shot = GetParam();
    TestAppOptions o;
    o.language = shot.language;
    TestApp app(o);
    std::string error;
    auto renderer = engine::MakeOffscreenRenderer(1280, 720, error);
    if (!renderer) GTEST_SKIP() << "no off-screen renderer: " << error;
    app.world.SetRenderer(std::move(renderer));
    app.Boot();
    ASSERT_TRUE(app.RunUntil([&] { return app.Find("PanelTitleAll") != nullptr; }, 6.0));
    app.RunSeconds(1.6);  // the fade from black, the logo and the menu have ended
    auto* title = app.world.FindObjectOfType<TitleController>();
    ASSERT_NE(title, nullptr);
    if (std::string(shot.hubButton) == "TwoButtons") {
        // A question with two answers, the longest texts the title's dialogs carry.
        const bool jp = shot.language == engine::SystemLanguage::Japanese;
        AppManager::Instance->ShowCommonMessageDialog(
            jp ? "オンライン対戦は準備中です。\nタイムアタックで腕を磨きませんか？"
               : "Online races are on their way.\nSharpen your sprint in Time Attack?",
            jp ? "タイムアタックへ" : "Time Attack", true, nullptr,
            jp ? "オンライン対戦" : "Online Race", jp ? "とじる" : "Close", false, nullptr);
    } else if (*shot.hubButton) {
        ASSERT_TRUE(app.Click(shot.hubButton));
    } else {
        // "Coming soon" is what any hub button shows while its screen is not built yet.
        title->ShowComingSoon();
    }
    app.RunFrames(1);
    app.RunSeconds(0.6);  // the box has popped open

    for (const char* name : shot.visible) {
        if (name) {
            ASSERT_NE(app.Find(name), nullptr) << name;
        }
    }
    for (const char* name : shot.hidden) {
        if (name) {
            EXPECT_EQ(app.Find(name), nullptr) << name;
        }
    }

    engine::RgbaImage img;
    ASSERT_TRUE(app.world.renderBackend()->ReadPixels(img));
    ASSERT_EQ(img.width, 1280);
    const std::string path = ShotsDir() + "/" + shot.file;
    ASSERT_TRUE(engine::SavePng(img, path)) << path;

    // The box's paper colour just inside its left edge, dimmed sky at the top-left corner.
    engine::RectF box = app.Find("Frame")->GetComponent<engine::RectTransform>()->ScreenRect();
    EXPECT_TRUE(Near(PixelAt(img, {box.x + 16, box.y + box.h * 0.5f}), ui_style::kPanel))
        << "dialog box";
    engine::Color corner = PixelAt(img, {8, 8});
    EXPECT_LT(corner.b, ui_style::kSky.b * 0.7f) << "the title behind is dimmed";
    for (const char* name : shot.visible) {
        if (!name) continue;
        engine::GameObject* go = app.Find(name);
        bool strong = std::string(name).find("Strong") != std::string::npos;
        EXPECT_TRUE(
            Near(PixelAt(img, FacePoint(go)), strong ? ui_style::kStrong : ui_style::kPlain))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Shots, UiScreenshot,
                         ::testing::Values(Shot{"message_one_button_ja.png",
                                                engine::SystemLanguage::Japanese,
                                                "",
                                                {"Button1Strong", nullptr},
                                                {"Button1", "Button2"}},
                                           Shot{"message_one_button_en.png",
                                                engine::SystemLanguage::English,
                                                "",
                                                {"Button1Strong", nullptr},
                                                {"Button1", "Button2"}},
                                           Shot{"message_two_buttons_ja.png",
                                                engine::SystemLanguage::Japanese,
                                                "TwoButtons",
                                                {"Button1Strong", "Button2"},
                                                {"Button1", "Button2Strong"}},
                                           Shot{"message_two_buttons_en.png",
                                                engine::SystemLanguage::English,
                                                "TwoButtons",
                                                {"Button1Strong", "Button2"},
                                                {"Button1", "Button2Strong"}},
                                           Shot{"message_help_ja.png",
                                                engine::SystemLanguage::Japanese,
                                                "ButtonHelp",
                                                {"Button1", nullptr},
                                                {"Button1Strong", "Button2"}},
                                           Shot{"message_help_en.png",
                                                engine::SystemLanguage::English,
                                                "ButtonHelp",
                                                {"Button1", nullptr},
                                                {"Button1Strong", "Button2"}}),
                         [](const ::testing::TestParamInfo<Shot>& info) {
                             std::string n = info.param.file;
                             n = n.substr(0, n.find('.'));
                             return n;
                         });

}  // namespace
