// Pictures of the ghost in the race and of the result's Stats view, drawn by the off-screen
// renderer: the ghost is drawn where its best run was, translucent; the Stats view's lines are
// where the race's figures put them, checked at known pixels; the headless result line carries
// the view's figures.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/FileStore.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "engine/render3d/Camera.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "engine/ui/Ui.h"
#include "game/GameScenes.h"
#include "game/app/HeadlessPlayer.h"
#include "game/race/CharaController.h"
#include "game/race/GameController.h"
#include "game/race/GhostRunner.h"
#include "game/race/RunnerFigure.h"
#include "game/race/StatsView.h"
#include "support/ShotsDir.h"
#include "support/TestApp.h"

using engine::Color;
using engine::FakeHttpClient;
using engine::RgbaImage;
using testing_support::ShotsDir;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::TestAppOptions;

namespace {

// Plays seeded races with scripted taps, then draws single frames off screen and compares their
// pixels with positions worked out from the race's own data. A first, faster Game leaves its best
// run in a folder; a second Game on that folder meets it as the ghost or as the charts' second
// line. The first is a temporary, gone at the end of its statement, before the second opens the
// folder. Race drives the app and keeps the controller and result line, which the checks then
// read.
constexpr int kW = 1280, kH = 720;

// A point off the picture reads the nearest edge pixel instead of memory outside the buffer. The
// image must hold at least one pixel.
Color PixelAt(const RgbaImage& img, float fx, float fy) {
    const int x = std::clamp(static_cast<int>(fx), 0, img.width - 1);
    const int y = std::clamp(static_cast<int>(fy), 0, img.height - 1);
    const std::uint8_t* px = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
}
// The largest difference in one channel, not a sum: (0.2, 0.5, 0.5) against (0.3, 0.5, 0.1) gives
// 0.4.
float Distance(Color a, Color b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

struct Game {
    explicit Game(const std::string& dir, std::uint64_t seed, engine::SystemLanguage lang) {
        TestAppOptions o;
        o.dataDir = dir;
        o.language = lang;
        app = std::make_unique<TestApp>(o);
        app->device->screen = {kW, kH};
        app->world.SetFiles(engine::MakeFolderFileStore(dir + "/replays"));
        app->http->SetResponder(
            [](const FakeHttpClient::Request&) { return FakeHttpClient::ConnectionFailed(); });
        // Seeded before the scenes load, so that random draws made while loading already follow
        // the seed.
        app->world.random().Seed(seed);
        RegisterGameScenes(app->world, app->settings);
        app->world.LoadScene("Base");
    }
    int Race(float tps, const std::function<void(GameController&)>& onFrame = nullptr) {
        HeadlessPlayerOptions po;
        po.tapsPerSecond = tps;
        HeadlessPlayer player(app->world, po, [this](const std::string& l) {
            // Each line must be valid JSON, as parse throws otherwise. An object without an event
            // gets a null one here, which does not match, so the stored result stays.
            auto j = nlohmann::json::parse(l);
            if (j["event"] == "result") result = j;
        });
        player.onFrame = [&] {
            // The constructor loads just Base, so the controller may be missing in the first
            // frames. It is looked up until found, and onFrame waits for it.
            if (!gc) gc = app->world.FindObjectOfType<GameController>();
            if (gc && onFrame) onFrame(*gc);
        };
        std::string error;
        const int rc = player.Run([&](double s) { app->clock->Advance(s); }, error);
        EXPECT_EQ(rc, 0) << error;
        return rc;
    }
    // Draws the current state once, without moving the game on.
    RgbaImage Draw(const std::string& file) {
        std::string error;
        app->world.SetRenderer(engine::MakeOffscreenRenderer(kW, kH, error));
        app->world.RunFrame(0);
        RgbaImage img;
        EXPECT_TRUE(app->world.renderBackend()->ReadPixels(img));
        EXPECT_TRUE(engine::SavePng(img, ShotsDir() + "/" + file));
        // The pixels have to be read before this; frames run after it are not drawn.
        app->world.SetRenderer(nullptr);
        return img;
    }
    std::unique_ptr<TestApp> app;
    GameController* gc = nullptr;
    nlohmann::json result;
};

bool HaveRenderer() {
    std::string error;
    return engine::MakeOffscreenRenderer(8, 8, error) != nullptr;
}

}  // namespace

TEST(RaceStatsPicture, TheGhostIsDrawnTranslucentWhereItsBestRunWas) {
    if (!HaveRenderer()) GTEST_SKIP() << "no off-screen renderer";
    TempDir dir;
    Game(dir.path(), 11, engine::SystemLanguage::English).Race(20);  // the best run: fast
    Game g(dir.path(), 12, engine::SystemLanguage::English);
    bool drawn = false;
    g.Race(6, [&](GameController& gc) {
        if (drawn || !gc.ghost || gc.ghost->steps < 150) return;
        // Set before the checks: a failed ASSERT leaves just this lambda while the race goes on,
        // and later frames must not repeat the drawing.
        drawn = true;
        GhostRunner* ghost = gc.ghost;
        auto* figure = ghost->gameObject().GetComponent<RunnerFigure>();
        ASSERT_NE(figure, nullptr);
        EXPECT_FLOAT_EQ(figure->colors().shirt.a, GhostRunner::kOpacity);
        // The same moment is drawn with and without the ghost, so a pixel that differs does so
        // because of the ghost.
        const RgbaImage with = g.Draw("ghost-race.png");
        ghost->gameObject().SetActive(false);
        const RgbaImage without = g.Draw("ghost-race-hidden.png");
        ghost->gameObject().SetActive(true);
        // The ghost's chest on screen: where its best run was after as many fixed steps.
        engine::Camera* cam = engine::MainCamera(g.app->world);
        ASSERT_NE(cam, nullptr);
        engine::Vec3 p;
        const engine::Vec3 chest =
            ghost->start + engine::Vec3{ghost->DistanceAt(ghost->steps), 1.1f, 0};
        ASSERT_TRUE(cam->WorldToScreenPoint(chest, {kW, kH}, p));
        ASSERT_TRUE(p.x > 0 && p.x < kW && p.y > 0 && p.y < kH) << p.x << "," << p.y;
        // The limit is low, about 5 of 255 levels, because a translucent figure changes the
        // background only in part.
        EXPECT_GT(Distance(PixelAt(with, p.x, p.y), PixelAt(without, p.x, p.y)), 0.02f)
            << "nothing drawn at the ghost's chest " << p.x << "," << p.y;
        // Ahead of the player: the ghost ran faster, and a metre behind it there is no ghost.
        EXPECT_GT(ghost->DistanceAt(ghost->steps),
                  gc.PlayerRunner()->transform().position().x - ghost->start.x + 2.0f);
    });
    // The checks sit in a callback, so without this the test would pass when no ghost reached 150
    // steps.
    EXPECT_TRUE(drawn);
}

TEST(RaceStatsPicture, TheStatsViewDrawsTheRaceAndTheBestRunWhereTheirFiguresSay) {
    if (!HaveRenderer()) GTEST_SKIP() << "no off-screen renderer";
    for (auto lang : {engine::SystemLanguage::English, engine::SystemLanguage::Japanese}) {
        const bool jp = lang == engine::SystemLanguage::Japanese;
        SCOPED_TRACE(jp ? "Japanese" : "English");
        // A new folder for each language keeps the first pass's best run out of the second.
        TempDir dir;
        Game(dir.path(), 11, lang).Race(20);
        Game g(dir.path(), 12, lang);
        g.Race(8);
        ASSERT_NE(g.gc, nullptr);
        ASSERT_TRUE(g.gc->raceStats);
        ASSERT_TRUE(g.gc->bestRunStats);
        g.app->RunSeconds(5.0);  // the result panels come in
        ASSERT_TRUE(g.app->Click("ButtonStats"));
        g.app->RunFrames(2);
        const RgbaImage img = g.Draw(std::string("stats-") + (jp ? "ja" : "en") + ".png");
        StatsView* view = g.gc->statsView;
        ASSERT_TRUE(view && view->gameObject().activeInHierarchy());

        const RaceStats& race = *g.gc->raceStats;
        const RaceStats& best = *g.gc->bestRunStats;
        int checked = 0;
        for (bool speed : {true, false}) {
            const engine::RectF r = (speed ? view->speedChart : view->staminaChart)->ScreenRect();
            // Height in the chart as a fraction: speed is scaled between the view's limits, while
            // stamina is used as it comes.
            auto value = [&](const RaceStats& s, float d) {
                return speed ? (StatsView::SpeedAt(s, d) - StatsView::kSpeedMin) /
                                   (StatsView::kSpeedMax - StatsView::kSpeedMin)
                             : StatsView::StaminaAt(s, d);
            };
            for (float d : {15.0f, 35.0f, 55.0f, 75.0f, 95.0f}) {
                const float x = r.x + r.w * d / StatsView::kCourse + 1;
                // Screen y grows downwards, hence 1 - value: 0.25 in a chart 200 pixels high lies
                // 150 below its top.
                const float yRace = r.y + r.h * (1 - std::clamp(value(race, d), 0.0f, 1.0f));
                const float yBest = r.y + r.h * (1 - std::clamp(value(best, d), 0.0f, 1.0f));
                EXPECT_LT(Distance(PixelAt(img, x, yRace), StatsView::kThisRace), 0.12f)
                    << (speed ? "speed" : "stamina") << " of this race at " << d << " m";
                // Where the two lines are apart, the best run's shows too.
                if (std::abs(yRace - yBest) > 8) {
                    EXPECT_LT(Distance(PixelAt(img, x, yBest), StatsView::kBestRun), 0.12f)
                        << (speed ? "speed" : "stamina") << " of the best run at " << d << " m";
                }
                // And a clear gap above both lines is the chart's background.
                const float above = std::min(yRace, yBest) - 14;
                // The smaller y is the upper line. Near the top there is no room for the gap: with
                // r.y 100 and a line at 110, the point would be at 96, outside the chart, so it is
                // skipped.
                if (above > r.y + 2) {
                    EXPECT_GT(Distance(PixelAt(img, x, above), StatsView::kThisRace), 0.3f);
                }
                ++checked;
            }
        }
        // Two charts with five distances each.
        EXPECT_EQ(checked, 10);

        // The headless result line carries the view's figures.
        const StatsFigures f = StatsFigures::Of(race);
        // Checked first, because [] on a missing key would add a null instead of failing.
        ASSERT_TRUE(g.result.contains("stats"));
        EXPECT_EQ(g.result["stats"]["maxCombo"], f.maxCombo);
        EXPECT_EQ(g.result["stats"]["misses"], f.misses);
        EXPECT_NEAR(g.result["stats"]["topSpeed"].get<double>(), f.topSpeed, 1e-4);
        EXPECT_NEAR(g.result["stats"]["tapsPerSecond"].get<double>(), f.tapsPerSecond, 1e-4);
        EXPECT_EQ(view->textCombo->text, std::to_string(f.maxCombo));
        // Leaves room for a text rounded to one decimal: 7.25 shown as 7.3 is 0.05 off. stod reads
        // the leading number and throws if there is none.
        EXPECT_NEAR(std::stod(view->textTopSpeed->text), f.topSpeed, 0.051);
        EXPECT_GT(f.tapsPerSecond, 6.0f);
        EXPECT_LT(f.tapsPerSecond, 9.0f);
    }
}
