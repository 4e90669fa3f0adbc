// Pictures of the character screens drawn by the off-screen renderer at 1280x720, saved as PNGs
// (under $ZIPFOOT_SHOTS_DIR, default /tmp/zipfoot-shots) and checked by colour at the points
// where the camera sees a runner's chest: the carousel stopped on a chosen character, and an
// other-version runner recoloured by the player racing in the player's lane.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/RenderBackend.h"
#include "engine/render3d/Camera.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "game/app/AppManager.h"
#include "game/characters/RouletteSelectController.h"
#include "game/characters/SelectController.h"
#include "game/profile/DataManager.h"
#include "game/race/CharaController.h"
#include "game/race/GameController.h"
#include "support/TestApp.h"

using engine::Color;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {

// A variable that is set but empty counts as unset, so the pictures never land in the root
// directory by way of an empty path. The folder is made with its parents on demand, and one that
// already exists is no error.
std::string ShotsDir() {
    const char* d = std::getenv("ZIPFOOT_SHOTS_DIR");
    std::string dir = d && *d ? d : "/tmp/zipfoot-shots";
    std::filesystem::create_directories(dir);
    return dir;
}

// The image is read as rows from y = 0 with four bytes per pixel, so the pixel at x, y starts at
// byte (y * width + x) * 4. The caller keeps x and y inside the image, as nothing is checked here.
// The stored alpha is dropped and 1 returned.
Color PixelAt(const engine::RgbaImage& img, int x, int y) {
    const std::uint8_t* px = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
}

// Share of pixels within `radius` of a screen point that pass the test.
template <class F>
float ShareAround(const engine::RgbaImage& img, engine::Vec2 p, int radius, F&& test) {
    // The square has 2 * radius + 1 pixels a side: 169 pixels for radius 6, 81 for radius 4.
    // Pixels beyond the image count in neither number, so a square cut by the edge is judged on
    // what remains, and one wholly outside gives 0 instead of dividing by zero.
    int hit = 0, all = 0;
    for (int y = static_cast<int>(p.y) - radius; y <= static_cast<int>(p.y) + radius; ++y)
        for (int x = static_cast<int>(p.x) - radius; x <= static_cast<int>(p.x) + radius; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            ++all;
            hit += test(PixelAt(img, x, y)) ? 1 : 0;
        }
    return all ? static_cast<float>(hit) / static_cast<float>(all) : 0;
}

// Where the active camera sees a runner's chest (above the race bib, below the shoulders).
engine::Vec2 ChestOnScreen(engine::World& w, engine::GameObject& runner) {
    engine::Camera* cam = engine::MainCamera(w);
    engine::Vec3 out{};
    // The height of 1.2 is in the runner's own space, so the point follows the model's position,
    // turn and scale.
    const engine::Vec3 chest = runner.transform().TransformPoint({0, 1.2f, 0});
    EXPECT_NE(cam, nullptr);
    // A fatal assertion cannot be used in a function that returns a value, so the missing camera
    // is recorded above and the null pointer avoided here.
    if (!cam || !cam->WorldToScreenPoint(chest, {1280, 720}, out)) return {-1, -1};
    return {out.x, out.y};
}

class CharacterPicture : public ::testing::Test {
  protected:
    // False means that this machine cannot draw off-screen, and the tests then skip instead of
    // failing. The renderer and the failing network responder go in before Boot, so they already
    // serve the first scene. The profile is touched only after the title has settled.
    bool Start(engine::SystemLanguage lang) {
        TestAppOptions o;
        o.language = lang;
        app = std::make_unique<TestApp>(o);
        std::string error;
        auto r = engine::MakeOffscreenRenderer(1280, 720, error);
        if (!r) return false;
        app->world.SetRenderer(std::move(r));
        app->http->SetResponder([](const engine::FakeHttpClient::Request&) {
            return engine::FakeHttpClient::ConnectionFailed();
        });
        app->Boot();
        EXPECT_TRUE(app->RunUntil(
            [&] {
                return app->world.GetActiveScene()->name() == "TitleScene" &&
                       !AppManager::Instance->IsFading();
            },
            8));
        DataManager::Instance->tutorialMode = 4;
        return true;
    }
    void Enter(const char* scene) {
        AppManager::Instance->LoadScene(scene, false);
        // Waiting for the name alone would let a picture be taken with the fade still over it.
        EXPECT_TRUE(app->RunUntil(
            [&] {
                return app->world.GetActiveScene()->name() == scene &&
                       !AppManager::Instance->IsFading();
            },
            4));
    }
    engine::RgbaImage Shot(const std::string& file) {
        engine::RgbaImage img;
        // One more frame draws whatever the test changed since the last one; only then are the
        // pixels read back.
        app->RunFrames(1);
        EXPECT_TRUE(app->world.renderBackend()->ReadPixels(img));
        EXPECT_TRUE(engine::SavePng(img, ShotsDir() + "/" + file));
        return img;
    }
    std::unique_ptr<TestApp> app;
};

bool IsYellowShirt(Color c) {  // character 3's shirt under the stage light
    // The ratio matters only once blue passes 0.3: with blue at 0.34, red must exceed 0.68.
    return c.r > 0.6f && c.g > 0.45f && c.b < 0.35f && c.r > c.b * 2;
}
bool IsCyanShirt(Color c) {  // character 6's
    return c.g > 0.5f && c.b > 0.5f && c.r < 0.35f;
}

}  // namespace

TEST_F(CharacterPicture, TheCarouselStopsOnTheChosenCharacterFromEitherSide) {
    if (!Start(engine::SystemLanguage::English)) GTEST_SKIP() << "no off-screen renderer";
    // The locks and the choice are set before the scene loads, so the screen opens on character 3
    // by itself.
    for (int c : {3, 6}) DataManager::Instance->UnlockCharaLockData(c);
    DataManager::Instance->SetCharaSelectNum(3);
    Enter("SelectScene");
    auto* sc = app->world.FindObjectOfType<SelectController>();
    ASSERT_NE(sc, nullptr);
    app->RunSeconds(0.5);
    EXPECT_EQ(sc->playerSelectNum, 3);
    engine::GameObject* model = sc->CurrentModel();
    ASSERT_NE(model, nullptr);
    engine::RgbaImage img = Shot("select_carousel_3_en.png");
    // Of the 169 pixels around the chest at least 102 must be yellow, which leaves room for edges
    // and shading.
    EXPECT_GT(ShareAround(img, ChestOnScreen(app->world, *model), 6, IsYellowShirt), 0.6f);

    // Three steps forward to 6, then one back and one forward again: the same stop.
    for (int i = 0; i < 3; ++i) sc->OnClickRouletteButtonRight();
    app->RunSeconds(2);
    EXPECT_EQ(sc->playerSelectNum, 6);
    sc->OnClickRouletteButtonLeft();
    app->RunSeconds(1);
    sc->OnClickRouletteButtonRight();
    app->RunSeconds(1);
    ASSERT_EQ(sc->playerSelectNum, 6);
    // The model is fetched again because the earlier pointer belongs to character 3.
    model = sc->CurrentModel();
    img = Shot("select_carousel_6_en.png");
    EXPECT_GT(ShareAround(img, ChestOnScreen(app->world, *model), 6, IsCyanShirt), 0.6f);
}

TEST_F(CharacterPicture, TheSelectScreenInJapaneseWithTheOtherVersions) {
    if (!Start(engine::SystemLanguage::Japanese)) GTEST_SKIP() << "no off-screen renderer";
    for (int c = 0; c < 9; ++c) DataManager::Instance->UnlockCharaLockData(c);
    DataManager::Instance->SetCharaSelectNum(8);
    Enter("SelectScene");
    app->RunSeconds(0.5);
    // No colour is checked here: the test fails if the scene does not open or the picture cannot
    // be read or saved, and the PNG is there to be looked at.
    Shot("select_other_8_ja.png");
}

TEST_F(CharacterPicture, ARecolouredOtherVersionRacesInItsColours) {
    if (!Start(engine::SystemLanguage::English)) GTEST_SKIP() << "no off-screen renderer";
    DataManager& dm = *DataManager::Instance;
    dm.UnlockCharaLockData(8);
    dm.SetCharaSelectNum(8);
    // Character 8 (model 0): its tops in pure blue, everything else white.
    dm.SetColorString(8,
                      "1.000,1.000,1.000/1.000,1.000,1.000/0.000,0.200,1.000/"
                      "1.000,1.000,1.000/1.000,1.000,1.000");
    Enter("GameScene");
    ASSERT_TRUE(app->Click("ButtonLevel0"));
    auto* gc = app->world.FindObjectOfType<GameController>();
    ASSERT_NE(gc, nullptr);
    // Past the countdown, when nothing is written over the runners.
    ASSERT_TRUE(app->RunUntil([&] { return gc->flagRaceStarted; }, 6));
    app->RunSeconds(1.5);
    engine::GameObject* player = nullptr;
    for (CharaController* cc : gc->charaList)
        if (cc->isPlayer) player = &cc->gameObject();
    ASSERT_NE(player, nullptr);
    engine::RgbaImage img = Shot("race_recoloured_8_en.png");
    const engine::Vec2 chest = ChestOnScreen(app->world, *player);
    EXPECT_GT(
        ShareAround(img, chest, 4,
                    [](Color c) { return c.b > 0.35f && c.b > c.r * 1.8f && c.b > c.g * 1.4f; }),
        0.5f)
        << "at " << chest.x << "," << chest.y;
}
