// Every text of every screen, laid out in both languages at the narrowest (480×720, portrait)
// and the lowest (1280×720) supported windows: no line wider than its box, no more lines than
// its box holds, and no wrapped paragraph that leaves a stray few characters on a line of their
// own. New screens are picked up from the scene registry; their texts are laid out as the
// screen builds them, hidden panels included.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/render/RenderBackend.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "support/TestApp.h"

namespace {

using namespace engine;
using testing_support::TestApp;
using testing_support::TestAppOptions;

struct Case {
    int w, h;
    SystemLanguage language;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.w << "x" << c.h << (c.language == SystemLanguage::Japanese ? "-ja" : "-en");
}

std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// What is wrong with the text's layout in its box, or empty.
std::string Misfit(RenderBackend& r, const Text& t, const RectF& box, float px) {
    constexpr float kMinFitPx = 1;
    float use = px;
    const float minPx =
        t.resizeTextForBestFit
            ? std::min(px, t.resizeTextMinSize * (t.fontSize > 0 ? px / t.fontSize : 1))
            : px;
    std::vector<std::string> lines;
    float lineH = px;
    auto fits = [&] {
        lines = Text::WrapLines(r, t.text, use, t.bold, t.wrap ? box.w : 1e9f);
        lineH = std::max(use, r.MeasureText("Ag", use, t.bold).y) * t.lineSpacing;
        for (const std::string& l : lines)
            if (r.MeasureText(l, use, t.bold).x > box.w + 1.0f) return false;
        return lineH * lines.size() <= box.h + 0.35f * use + 1.0f;
    };
    bool ok = fits();
    while (!ok && t.resizeTextForBestFit && use > minPx + 0.01f && use > kMinFitPx) {
        use = std::max(minPx, use - std::max(1.0f, use * 0.06f));
        ok = fits();
    }
    std::ostringstream why;
    for (const std::string& l : lines)
        if (r.MeasureText(l, use, t.bold).x > box.w + 1.0f)
            why << "line \"" << l << "\" " << r.MeasureText(l, use, t.bold).x << " px in a "
                << box.w << " px box; ";
    if (lineH * lines.size() > box.h + 0.35f * use + 1.0f)
        why << lines.size() << " lines of " << lineH << " px in a " << box.h << " px box; ";
    // A paragraph broken by the box (not by its own line breaks) must not end in a stray bit.
    std::size_t para = 0, inPara = 0;
    std::vector<std::string> paras;
    {
        std::string s = t.text;
        std::size_t start = 0;
        while (true) {
            std::size_t nl = s.find('\n', start);
            paras.push_back(s.substr(start, nl == std::string::npos ? nl : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    // Walk the lines paragraph by paragraph: a paragraph's lines join back into it.
    std::string joined;
    for (std::size_t i = 0; i < lines.size() && para < paras.size(); ++i) {
        joined += lines[i];
        ++inPara;
        std::string target = paras[para];
        std::string a, b;
        for (char c : joined)
            if (c != ' ') a += c;
        for (char c : target)
            if (c != ' ') b += c;
        if (a.size() >= b.size()) {
            if (inPara > 1 && CodePoints(lines[i]) < 4)
                why << "stray \"" << lines[i] << "\" on its own line; ";
            joined.clear();
            inPara = 0;
            ++para;
        }
    }
    return why.str();
}

// The misfits of every text under the roots (hidden ones included).
std::string Misfits(const std::vector<GameObject*>& roots, RenderBackend& r,
                    const std::string& scene) {
    std::ostringstream out;
    for (GameObject* root : roots) {
        std::vector<Text*> texts;
        root->GetComponentsInChildren<Text>(texts, true);
        for (Text* t : texts) {
            if (t->text.empty()) continue;
            auto* rt = t->gameObject().GetComponent<RectTransform>();
            Canvas* c = rt ? rt->canvas() : nullptr;
            if (!rt || !c) continue;
            const float scale = c->ScaleFactor() * std::abs(t->transform().lossyScale().y);
            const float px = t->fontSize * scale;
            if (px < 1) continue;
            const RectF box = rt->ScreenRect();
            std::string why = Misfit(r, *t, box, px);
            if (!why.empty())
                out << scene << "/" << t->gameObject().name() << " \"" << t->text << "\": " << why
                    << "\n";
        }
    }
    return out.str();
}
std::string Misfits(const Scene& s, RenderBackend& r, const std::string& scene) {
    return Misfits(s.GetRootGameObjects(), r, scene);
}
std::string Misfits(GameObject& root, RenderBackend& r, const std::string& scene) {
    return Misfits(std::vector<GameObject*>{&root}, r, scene);
}

class TextFit : public ::testing::TestWithParam<Case> {};

TEST_P(TextFit, EveryScreensTextsFitTheirBoxes) {
    const Case& c = GetParam();
    TestAppOptions o;
    o.language = c.language;
    TestApp app(o);
    std::string error;
    // Frames draw into nothing; texts are measured with the real font.
    std::unique_ptr<RenderBackend> measure = MakeOffscreenRenderer(8, 8, error);
    if (!measure) GTEST_SKIP() << "no off-screen renderer: " << error;
    const Vec2 size{static_cast<float>(c.w), static_cast<float>(c.h)};
    app.device->screen = size;
    app.world.SetRenderer(std::make_unique<NullRenderBackend>(size));
    app.Boot();
    ASSERT_TRUE(app.RunUntil(
        [&] {
            return AppManager::currentGamePhase != GamePhase::Launch &&
                   app.world.GetActiveScene() && app.world.GetActiveScene()->name() != "Base";
        },
        8.0));
    std::string misfits;
    int screens = 0;
    for (const std::string& name : app.world.SceneNames()) {
        if (name == "Base") continue;
        if (name == "RoomScene") {
            // Without a joined room the room screen goes back to the lobby at once: its texts
            // are laid out as soon as it is built, hidden race and result panels included.
            bool built = false;
            const int hook = app.world.sceneLoaded().Add([&](Scene& s, LoadSceneMode) {
                if (s.name() != name) return;
                built = true;
                misfits += Misfits(s, *measure, name);
            });
            AppManager::Instance->LoadScene(name);
            const bool seen = app.RunUntil([&] { return built; }, 4.0);
            app.world.sceneLoaded().Remove(hook);
            if (!seen) {
                misfits += name + ": did not load\n";
                continue;
            }
            ++screens;
            app.RunSeconds(2.0);
            continue;
        }
        if (name.rfind("Dialog", 0) == 0) {
            // A dialog scene opens on top of the screen that is there.
            app.world.LoadScene(name, LoadSceneMode::Additive);
            app.RunSeconds(2.0);
            Scene* dialog = app.world.GetSceneByName(name);
            if (!dialog) {
                misfits += name + ": did not load\n";
                continue;
            }
            ++screens;
            misfits += Misfits(*dialog, *measure, name);
            app.world.UnloadScene(dialog);
            app.RunFrames(2);
            continue;
        }
        AppManager::Instance->LoadScene(name);
        if (!app.RunUntilScene(name, 4.0)) {
            misfits += name + ": did not load\n";
            continue;
        }
        app.RunSeconds(2.0);  // opening animations end
        ++screens;
        misfits += Misfits(*app.world.GetActiveScene(), *measure, name);
        if (name == "TitleScene" && app.Click("ButtonHelp")) {
            // The shared message dialog, as the title's help fills it.
            app.RunSeconds(1.0);
            misfits += Misfits(AppManager::Instance->gameObject(), *measure, "MessageDialog");
            AppManager::Instance->HideCommonMessageDialogForced();
            app.RunSeconds(1.0);
        }
    }
    EXPECT_GE(screens, 3);
    for (const char* online : {"LobbyScene", "RoomScene"})
        EXPECT_TRUE(app.world.HasScene(online)) << online << " is laid out too";
    EXPECT_EQ(misfits, "");
}

INSTANTIATE_TEST_SUITE_P(Windows, TextFit,
                         ::testing::Values(Case{480, 720, SystemLanguage::English},
                                           Case{480, 720, SystemLanguage::Japanese},
                                           Case{1280, 720, SystemLanguage::English},
                                           Case{1280, 720, SystemLanguage::Japanese}));

}  // namespace
