// Pictures of the demo race drawn by the off-screen SDL renderer at 1280x720: the race at the
// start, the race under way and the podium. Each is saved as a PNG (under $ZIPFOOT_SHOTS_DIR,
// default a temporary folder) and checked at a few pixels: sky at the top, track at the bottom,
// runners in the middle, and the podium's colours on the result view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/World.h"
#include "engine/render/Renderer.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/Render3D.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "game/race/CameraController.h"
#include "game/race/RunnerFigure.h"
#include "game/race/TrackScenery.h"
#include "support/ShotsDir.h"

namespace {

using testing_support::ShotsDir;

engine::Color PixelAt(const engine::RgbaImage& img, int x, int y) {
    const std::uint8_t* px = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
}

// Red-dominant like the track surface, under any of the scene's lights.
bool IsTrackRed(engine::Color c) {
    return c.r > 0.45f && c.r > c.g * 1.6f && c.r > c.b * 1.6f;
}
// Share of track-red pixels in the bottom rows of the picture.
float BottomRed(const engine::RgbaImage& img, int rows) {
    int red = 0, all = 0;
    for (int y = img.height - rows; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 4, ++all)
            if (IsTrackRed(PixelAt(img, x, y))) ++red;
    return static_cast<float>(red) / static_cast<float>(all);
}
bool IsSky(engine::Color c) {
    return c.b > 0.7f && c.b > c.r && c.b >= c.g;
}

// Share of sky pixels in the top rows of the picture.
float TopSky(const engine::RgbaImage& img, int rows) {
    int sky = 0, all = 0;
    for (int y = 0; y < rows; y += 2)
        for (int x = 0; x < img.width; x += 4, ++all)
            if (IsSky(PixelAt(img, x, y))) ++sky;
    return static_cast<float>(sky) / static_cast<float>(all);
}

class PresentationPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        auto r = engine::MakeOffscreenRenderer(1280, 720, error);
        if (!r) GTEST_SKIP() << "no off-screen renderer: " << error;
        world.SetRenderer(std::move(r));
        world.log().SetEnabled(false);
        race = BuildDemoRaceScene(world, 1, {0, 1, 2, 3});
        world.RunFrame(1.0 / 60);
    }
    engine::RgbaImage Shot(const char* file) {
        engine::RgbaImage img;
        EXPECT_TRUE(world.renderBackend()->ReadPixels(img));
        EXPECT_TRUE(engine::SavePng(img, ShotsDir() + "/" + file));
        return img;
    }
    // Runs the race by hand for `seconds` at 60 frames a second, drawing only the last frame
    // (the software rasteriser is the slow part).
    void Run(float seconds) {
        world.SetRenderer(nullptr);
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            if (i == frames - 1) {
                std::string error;
                world.SetRenderer(engine::MakeOffscreenRenderer(1280, 720, error));
            }
            race.Advance(1.0f / 60);
            world.RunFrame(1.0 / 60);
        }
    }

    engine::World world;
    DemoRace race;
};

TEST_F(PresentationPicture, RaceAtTheStartShowsSkyAboveAndTrackBelow) {
    engine::RgbaImage img = Shot("race_start.png");
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    EXPECT_TRUE(IsSky(PixelAt(img, 640, 4)));
    EXPECT_TRUE(IsSky(PixelAt(img, 40, 10)));
    // The track fills the lower middle of the frame between and around the runners.
    EXPECT_GT(BottomRed(img, 40), 0.3f);
    EXPECT_GT(engine::Render3D::Of(world)->lastStats().drawn, 500);
}

TEST_F(PresentationPicture, RaceUnderWayKeepsTheRunnersInFrame) {
    Run(4.0f);
    engine::RgbaImage img = Shot("race_demo.png");
    // The stand's roof takes most of the top; sky shows over the far end of the track.
    EXPECT_GT(TopSky(img, 40), 0.05f);
    EXPECT_TRUE(IsSky(PixelAt(img, 20, 10)));
    EXPECT_GT(BottomRed(img, 40), 0.3f);
    // The runners stand in the middle of the frame: not one colour there.
    int differing = 0;
    const engine::Color ref = PixelAt(img, 640, 360);
    for (int x = 440; x < 840; x += 8) {
        const engine::Color c = PixelAt(img, x, 380);
        if (std::abs(c.r - ref.r) + std::abs(c.g - ref.g) + std::abs(c.b - ref.b) > 0.2f)
            ++differing;
    }
    EXPECT_GT(differing, 5);
}

TEST_F(PresentationPicture, FinishCameraFreezesAtTheLineAsTheRunnersPass) {
    race.cameraController->transformMaxX = race.track->goalPoint;
    Run(11.3f);
    engine::RgbaImage img = Shot("race_finish.png");
    const engine::Vec3 cam = race.raceCamera->transform().position();
    EXPECT_GT(cam.x, TrackScenery::kFinishX);
    EXPECT_LT(cam.x, TrackScenery::kFinishX + race.cameraController->radius);
    // Frozen: the runners come on towards the line under a still camera.
    int inFrame = 0;
    for (RunnerFigure* f : race.runners) {
        engine::Vec3 s;
        if (race.raceCamera->WorldToScreenPoint(f->HeadTop(), {1280, 720}, s) && s.x > 0 &&
            s.x < 1280 && s.y > 0 && s.y < 720)
            ++inFrame;
    }
    EXPECT_GE(inFrame, 3);
    int red = 0, all = 0;
    for (int y = 360; y < 720; y += 6)
        for (int x = 0; x < 1280; x += 8, ++all)
            if (IsTrackRed(PixelAt(img, x, y))) ++red;
    EXPECT_GT(static_cast<float>(red) / static_cast<float>(all), 0.3f);
}

TEST_F(PresentationPicture, PodiumThroughTheResultCamera) {
    Run(1.0f);
    race.ShowPodium({2, 1, 3, 4});
    for (int i = 0; i < 50; ++i) world.RunFrame(1.0 / 60);  // result poses blend in
    EXPECT_EQ(engine::MainCamera(world), race.resultCamera);
    engine::RgbaImage img = Shot("podium.png");
    EXPECT_TRUE(IsSky(PixelAt(img, 640, 4)));
    // The winner stands on the highest block, in the middle of the view.
    engine::Vec3 top;
    ASSERT_TRUE(race.resultCamera->WorldToScreenPoint(race.track->podiumPoints[0]->position(),
                                                      {1280, 720}, top));
    EXPECT_NEAR(top.x, 640, 200);
}

}  // namespace
