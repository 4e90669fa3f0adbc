// Sharing the result picture: the cut-out of the result area, the enlarged preview with confirm
// and cancel, the JPEG in the temporary cache folder that decodes to the same picture as the
// screen, the share text, and the reset that lets the player share again.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/RenderBackend.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "engine/sdl/SdlShareSheet.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/race/GameController.h"
#include "game/race/ResultShare.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

using namespace engine;
using testing_support::TestApp;

namespace {

// Mean colour of a block of pixels.
Color Mean(const RgbaImage& img, int x0, int y0, int w, int h) {
    double r = 0, g = 0, b = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
            r += p[0], g += p[1], b += p[2];
        }
    const double n = 255.0 * w * h;
    return {static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1};
}

bool Near(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.06f && std::abs(a.g - b.g) < 0.06f &&
           std::abs(a.b - b.b) < 0.06f;
}

struct Share : ::testing::Test {
    TestApp app;
    testing_support::TempDir cache;
    GameController* gc = nullptr;
    ResultShare* share = nullptr;
    void SetUp() override {
        std::string error;
        auto r = MakeOffscreenRenderer(1280, 720, error);
        if (!r) GTEST_SKIP() << "no off-screen renderer: " << error;
        app.world.SetRenderer(std::move(r));
        app.world.SetShareSheet(std::make_unique<SdlShareSheet>());
        app.device->cachePath = cache.path();
        app.Boot();
        ASSERT_TRUE(app.RunUntil([&] { return app.Find("PanelTitleAll") != nullptr; }, 6.0));
        DataManager::Instance->tutorialMode = 4;
        DataManager::Instance->SetLastLoginDateAndSave(1);
        app.RunSeconds(1.0);  // the title's fade from black ends
        AppManager::Instance->LoadScene("GameScene");
        ASSERT_TRUE(app.RunUntilScene("GameScene", 3.0));
        app.RunSeconds(0.6);
        ASSERT_TRUE(app.Click("ButtonLevel0"));
        gc = app.world.FindObjectOfType<GameController>();
        int frame = 0;
        ASSERT_TRUE(app.RunUntil(
            [&] {
                if (++frame % 4 == 0) app.world.input().QueueKeyDown(frame % 8 ? Key::A : Key::D);
                return gc->lastResult.shown;
            },
            40.0));
        app.RunSeconds(5.0);
        share = gc->resultShare;
        ASSERT_NE(share, nullptr);
    }
};

TEST_F(Share, ThePictureIsTheResultAreaAndTheJpegDecodesToIt) {
    // Paused: the capture runs on real time all the same, and the screen holds still.
    app.world.SetTimeScale(0);
    app.RunFrames(2);
    RgbaImage screen;
    ASSERT_TRUE(app.world.renderBackend()->ReadPixels(screen));
    ASSERT_TRUE(app.Click("ButtonShare"));
    share->OnClickShare();  // a second tap while one is under way is ignored
    app.RunSeconds(0.6);
    ASSERT_TRUE(share->screenShot);
    const RectF area = share->rectShareContentArea->ScreenRect();
    EXPECT_EQ(share->screenShot->width, static_cast<int>(area.w));
    EXPECT_EQ(share->screenShot->height, static_cast<int>(area.h));
    EXPECT_TRUE(share->rawImageShare->gameObject().activeSelf());
    EXPECT_TRUE(share->rectShareImageExpand->gameObject().activeSelf());
    EXPECT_FALSE(share->objShareButton->activeSelf());
    // The enlarged frame takes the picture's shape; the picture grew into it.
    const Vec2 frame = share->rectShareImageExpand->sizeDelta;
    EXPECT_NEAR(frame.x / frame.y, area.w / area.h, 0.01f);
    // The picture covers the frame exactly, in place as well as in size.
    const RectF shown = share->rectRawImageShare->ScreenRect();
    const RectF target = share->rectShareImageExpand->ScreenRect();
    EXPECT_NEAR(shown.x, target.x, 0.5f);
    EXPECT_NEAR(shown.y, target.y, 0.5f);
    EXPECT_NEAR(shown.w, target.w, 0.5f);
    EXPECT_NEAR(shown.h, target.h, 0.5f);
    // The rank rows in the corner: the same colours in the picture as on the screen.
    const int ax = static_cast<int>(area.x), ay = static_cast<int>(area.y);
    const Color onScreen = Mean(screen, ax + 40, ay + 120, 200, 200);
    EXPECT_TRUE(Near(Mean(*share->screenShot, 40, 120, 200, 200), onScreen));

    ASSERT_TRUE(app.Click("ButtonShareOK"));
    const std::string path = cache.path() + "/Zipfoot_SS.jpg";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(share->lastSharedPath, path);
    RgbaImage jpeg;
    ASSERT_TRUE(LoadImageFile(path, jpeg));
    EXPECT_EQ(jpeg.width, static_cast<int>(area.w));
    EXPECT_EQ(jpeg.height, static_cast<int>(area.h));
    // Full window pixels, the shape of the enlarged preview (which may be fewer pixels on screen).
    EXPECT_NEAR(static_cast<float>(jpeg.width) / static_cast<float>(jpeg.height), frame.x / frame.y,
                0.01f);
    EXPECT_TRUE(Near(Mean(jpeg, 40, 120, 200, 200), onScreen));

    // The desktop sheet shows the picture's path; a second later the share is over.
    EXPECT_TRUE(share->objShareSheet->activeSelf());
    EXPECT_NE(share->textShareSheet->text.find(path), std::string::npos);
    EXPECT_NE(share->textShareSheet->text.find(share->ShareScore()), std::string::npos);
    app.RunSeconds(1.2);
    EXPECT_FALSE(share->isShareClicked);
    EXPECT_FALSE(share->screenShot);
    EXPECT_TRUE(share->objShareButton->activeSelf());
    EXPECT_TRUE(app.LogContains("OnClickShare isShareClicked:True"));
}

TEST_F(Share, CancelPutsThePictureAwayAndTheButtonBack) {
    const RectF small =
        share->rawImageShare->gameObject().GetComponent<RectTransform>()->ScreenRect();
    ASSERT_TRUE(app.Click("ButtonShare"));
    app.RunSeconds(0.6);
    ASSERT_TRUE(share->isShareClicked);
    app.world.input().QueueKeyDown(Key::Escape);  // the preview's cancel
    app.RunFrames(2);
    EXPECT_FALSE(share->isShareClicked);
    EXPECT_FALSE(share->screenShot);
    EXPECT_FALSE(share->rawImageShare->gameObject().activeSelf());
    EXPECT_TRUE(share->objShareButton->activeSelf());
    EXPECT_EQ(app.world.GetActiveScene()->name(), "GameScene");
    // The picture is back in its small place, ready to grow again.
    const RectF back = share->rectRawImageShare->ScreenRect();
    EXPECT_NEAR(back.x, small.x, 0.5f);
    EXPECT_NEAR(back.y, small.y, 0.5f);
    EXPECT_NEAR(back.w, small.w, 0.5f);
    EXPECT_NEAR(back.h, small.h, 0.5f);
    EXPECT_TRUE(app.world.ui().CanTap(app.Find("ButtonRetry")));
}

TEST_F(Share, TheTextIsTheTimeWithThreeDecimalsInTheLanguage) {
    // The race's result sequence hands its time over.
    EXPECT_GT(share->fTimeForShare, 5.0f);
    EXPECT_EQ(share->fTimeForShare, gc->fTimeForShare);
    share->fTimeForShare = 12.345f;
    EXPECT_EQ(share->ShareScore(), " Time:12.345");
    DataManager::Instance->SelectedLanguage = 1;
    EXPECT_EQ(share->ShareScore(), " タイム:12.345");
}

}  // namespace
