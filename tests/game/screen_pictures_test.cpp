// Pictures of the title, the settings, the race and the result at a portrait, a 4:3, a 16:9
// and an ultra-wide window, in both languages, drawn by the off-screen renderer and saved as
// PNGs (under $ZIPFOOT_SHOTS_DIR, default /tmp/zipfoot-shots). On each: no widget reaches
// outside the window, and on the result every runner's podium place is on screen and under no
// panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/render/RenderBackend.h"
#include "engine/render3d/Camera.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/race/CharaController.h"
#include "game/race/GameController.h"
#include "support/TestApp.h"

namespace {

using namespace engine;
using testing_support::TestApp;
using testing_support::TestAppOptions;

std::string ShotsDir() {
    const char* d = std::getenv("ZIPFOOT_SHOTS_DIR");
    std::string dir = d && *d ? d : "/tmp/zipfoot-shots";
    std::filesystem::create_directories(dir);
    return dir;
}

struct Window {
    int w, h;
    SystemLanguage language;
};

void PrintTo(const Window& c, std::ostream* os) {
    *os << c.w << "x" << c.h << (c.language == SystemLanguage::Japanese ? "-ja" : "-en");
}

bool Visible(const GameObject& go) {
    return go.activeInHierarchy() && UiSystem::GroupAlpha(go) > 0.05f;
}

// Names of the widgets of the active scene that reach outside the window.
std::string WidgetsOutside(World& w, Vec2 screen) {
    std::ostringstream out;
    auto check = [&](const GameObject& go) {
        auto* rt = go.GetComponent<RectTransform>();
        if (!rt || !Visible(go)) return;
        RectF r = rt->ScreenRect();
        const float tol = 1.5f;
        if (r.x < -tol || r.y < -tol || r.x + r.w > screen.x + tol || r.y + r.h > screen.y + tol)
            out << go.name() << " [" << r.x << "," << r.y << " " << r.w << "x" << r.h << "] ";
    };
    for (Selectable* s : w.FindObjectsOfType<Selectable>()) check(s->gameObject());
    for (Text* t : w.FindObjectsOfType<Text>())
        if (!t->text.empty() && t->color.a > 0.05f) check(t->gameObject());
    return out.str();
}

// The name of a visible panel that covers the point (dims that cover the window do not count).
std::string PanelOver(World& w, Vec2 p, Vec2 screen) {
    for (Image* img : w.FindObjectsOfType<Image>()) {
        const GameObject& go = img->gameObject();
        auto* rt = go.GetComponent<RectTransform>();
        if (!rt || !Visible(go) || img->color.a * UiSystem::GroupAlpha(go) < 0.3f) continue;
        RectF r = rt->ScreenRect();
        if (r.w >= screen.x * 0.9f && r.h >= screen.y * 0.9f) continue;
        if (r.Contains(p)) return go.name();
    }
    return "";
}

// Names of the visible graphics outside `top` that are drawn after it starts and overlap the
// rect of one of its visible graphics: what would lie over the share preview.
std::string DrawnOver(World& w, const GameObject& top) {
    std::vector<Canvas*> canvases = w.FindObjectsOfType<Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<Graphic*> order;  // drawing order: canvases bottom up, then hierarchy order
    for (Canvas* c : canvases) {
        std::vector<Graphic*> in;
        c->gameObject().GetComponentsInChildren<Graphic>(in);
        for (Graphic* g : in)
            if (std::find(order.begin(), order.end(), g) == order.end()) order.push_back(g);
    }
    auto inTop = [&](const GameObject& go) {
        for (const GameObject* p = &go; p; p = p->parent())
            if (p == &top) return true;
        return false;
    };
    auto shown = [](const Graphic& g) {
        const GameObject& go = g.gameObject();
        return g.isActiveAndEnabled() && Visible(go) &&
               g.color.a * UiSystem::GroupAlpha(go) > 0.05f && go.GetComponent<RectTransform>();
    };
    std::vector<RectF> covered;
    std::ostringstream out;
    for (Graphic* g : order) {
        if (!shown(*g)) continue;
        const RectF r = g->gameObject().GetComponent<RectTransform>()->ScreenRect();
        if (inTop(g->gameObject())) {
            covered.push_back(r);
            continue;
        }
        for (const RectF& c : covered)
            if (r.x < c.x + c.w && c.x < r.x + r.w && r.y < c.y + c.h && c.y < r.y + r.h) {
                out << g->gameObject().name() << " ";
                break;
            }
    }
    return out.str();
}

class ScreenPictures : public ::testing::TestWithParam<Window> {
  protected:
    void SetUp() override {
        const Window& win = GetParam();
        screen = {static_cast<float>(win.w), static_cast<float>(win.h)};
        std::ostringstream n;
        PrintTo(win, &n);
        tag = n.str();
        TestAppOptions o;
        o.language = win.language;
        app = std::make_unique<TestApp>(o);
        app->device->screen = screen;
        // Frames between pictures draw into nothing; each picture is drawn by the real renderer.
        app->world.SetRenderer(std::make_unique<NullRenderBackend>(screen));
        std::string error;
        if (!MakeOffscreenRenderer(8, 8, error))
            GTEST_SKIP() << "no off-screen renderer: " << error;
        app->Boot();
        ASSERT_TRUE(app->RunUntil([&] { return app->Find("PanelTitleAll") != nullptr; }, 6.0));
        // Past the first-run tutorial, so the whole menu shows.
        DataManager::Instance->tutorialMode = 4;
        DataManager::Instance->SetLastLoginDateAndSave(1);  // today's bonus already taken
        AppManager::Instance->LoadScene("TitleScene");
        app->RunSeconds(2.0);
    }

    void Picture(const std::string& what) {
        std::string error;
        app->world.SetRenderer(
            MakeOffscreenRenderer(static_cast<int>(screen.x), static_cast<int>(screen.y), error));
        app->RunFrames(1);
        RgbaImage img;
        ASSERT_TRUE(app->world.renderBackend()->ReadPixels(img));
        EXPECT_TRUE(SavePng(img, ShotsDir() + "/screen-" + what + "-" + tag + ".png"));
        EXPECT_EQ(WidgetsOutside(app->world, screen), "") << what;
        app->world.SetRenderer(std::make_unique<NullRenderBackend>(screen));
    }

    Vec2 screen{};
    std::string tag;
    std::unique_ptr<TestApp> app;
};

TEST_P(ScreenPictures, TitleSettingsRaceAndResultFitTheWindow) {
    Picture("title");
    ASSERT_TRUE(app->Click("ButtonSettings"));
    ASSERT_TRUE(app->RunUntilScene("SettingsScene", 3.0));
    app->RunSeconds(0.6);
    Picture("settings");
    ASSERT_TRUE(app->Click("ButtonTitle"));
    ASSERT_TRUE(app->RunUntilScene("TitleScene", 3.0));
    app->RunSeconds(1.6);

    ASSERT_TRUE(app->Click("ButtonTimeAttack"));
    ASSERT_TRUE(app->RunUntilScene("GameScene", 3.0));
    app->RunSeconds(0.6);
    ASSERT_TRUE(app->Click("ButtonLevel0"));
    auto* gc = app->world.FindObjectOfType<GameController>();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(app->RunUntil([&] { return gc->flagRaceStarted; }, 6.0));
    int frame = 0;
    auto tap = [&] {
        if (++frame % 4 == 0) app->world.input().QueueKeyDown(frame % 8 ? Key::A : Key::D);
        return false;
    };
    app->RunUntil([&] { return tap() || false; }, 2.0);
    Picture("race");
    ASSERT_TRUE(app->RunUntil([&] { return tap() || gc->lastResult.shown; }, 40.0));
    app->RunSeconds(5.0);  // the podium, the panels and the buttons come in
    Picture("result");

    Camera* cam = MainCamera(app->world);
    ASSERT_NE(cam, nullptr);
    for (CharaController* c : gc->charaList)
        for (float height : {0.9f, 1.6f}) {  // chest and head
            Vec3 p;
            ASSERT_TRUE(
                cam->WorldToScreenPoint(c->transform().position() + Vec3{0, height, 0}, screen, p));
            const bool me = c == gc->PlayerRunner();
            EXPECT_TRUE(p.x > 0 && p.y > 0 && p.x < screen.x && p.y < screen.y)
                << (me ? "the player" : "a runner") << " off screen at " << p.x << "," << p.y;
            EXPECT_EQ(PanelOver(app->world, {p.x, p.y}, screen), "")
                << (me ? "the player" : "a runner") << " hidden at " << p.x << "," << p.y;
        }

    // The share preview lies over everything on the result, and only its buttons take taps.
    std::string error;
    app->world.SetRenderer(  // the share cuts its picture out of what is drawn
        MakeOffscreenRenderer(static_cast<int>(screen.x), static_cast<int>(screen.y), error));
    ASSERT_TRUE(app->Click("ButtonShare"));
    app->RunSeconds(0.25);
    app->world.SetRenderer(std::make_unique<NullRenderBackend>(screen));
    app->RunSeconds(0.75);
    GameObject* preview = app->Find("ShareImageExpand");
    ASSERT_TRUE(preview && preview->activeInHierarchy());
    // The tutorial's arrows are on during the first races; they stay under the preview too.
    gc->objTutorialArrow_Next->SetActive(true);
    gc->objTutorialArrow_PowerUp->SetActive(true);
    Picture("share");
    GameObject* overlay = app->Find("ShareOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(DrawnOver(app->world, *overlay), "");
    EXPECT_TRUE(app->world.ui().CanTap(app->Find("ButtonShareOK")));
    EXPECT_TRUE(app->world.ui().CanTap(app->Find("ButtonShareCancel")));
    EXPECT_FALSE(app->world.ui().CanTap(app->Find("ButtonRetry")));
    EXPECT_FALSE(app->world.ui().CanTap(app->Find("ButtonTitle")));
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenPictures,
                         ::testing::Values(Window{480, 720, SystemLanguage::English},
                                           Window{480, 720, SystemLanguage::Japanese},
                                           Window{800, 600, SystemLanguage::English},
                                           Window{800, 600, SystemLanguage::Japanese},
                                           Window{1280, 720, SystemLanguage::English},
                                           Window{1280, 720, SystemLanguage::Japanese},
                                           Window{2560, 1080, SystemLanguage::English},
                                           Window{2560, 1080, SystemLanguage::Japanese}));

}  // namespace
