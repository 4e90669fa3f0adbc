/*
 * Builds a world on fake clock, device and HTTP parts, with silent audio, and steps it frame by
 * frame. The world owns the fakes, while the raw pointers kept here let a test steer them.
 * Construction only prepares the world; Boot registers the scenes and loads the first one, so
 * settings changed in between still count.
 */
#include "support/TestApp.h"

#include "engine/audio/NullAudioBackend.h"
#include "engine/prefs/ProfileStores.h"
#include "engine/ui/UiSystem.h"
#include "game/GameScenes.h"

namespace testing_support {

TestApp::TestApp(TestAppOptions o) : frameSeconds_(o.frameSeconds), keepLogOn_(o.keepLogOn) {
    if (o.dataDir.empty()) {
        ownedDir_.emplace("app");
        dataDir_ = ownedDir_->path();
    } else {
        dataDir_ = o.dataDir;
    }
    if (o.captureLog) world.log().SetSink([this](std::string_view l) { logLines.emplace_back(l); });
    // Installed before the profile stores open, so that their warnings are recorded too.
    world.log().SetWarningSink([this](std::string_view l) { warnings.emplace_back(l); });
    engine::OpenProfileStores(world, dataDir_,
                              [this](const std::string& l) { world.log().Warn(l); });
    auto c = std::make_unique<engine::FakeClock>(0, o.zone);
    c->SetLocal(o.localStart);
    // Taken before the move, which leaves c empty.
    clock = c.get();
    world.SetClock(std::move(c));
    auto d = std::make_unique<engine::FakeDeviceInfo>();
    d->language = o.language;
    d->cachePath = dataDir_;
    device = d.get();
    world.SetDevice(std::move(d));
    auto h = std::make_unique<engine::FakeHttpClient>();
    http = h.get();
    world.SetHttp(std::move(h));
    world.SetAudio(std::make_unique<engine::audio::NullAudioBackend>());
    settings.requestCheckHead = "test";
    settings.requestCheckTail = "testtail";
    // Consent has tests of its own; elsewhere the player is outside the consent region.
    settings.consentRegion = false;
}

TestApp::~TestApp() = default;

void TestApp::Boot() {
    RegisterGameScenes(world, settings);
    world.LoadScene("Base");
    RunFrames(1);
    if (keepLogOn_) world.log().SetEnabled(true);
}

void TestApp::RunFrames(int n) {
    for (int i = 0; i < n; ++i) {
        // The clock moves by the same step as the frame, which keeps wall time and game time
        // together.
        clock->Advance(frameSeconds_);
        world.RunFrame(frameSeconds_);
    }
}

void TestApp::RunSeconds(double s) {
    // Rounds to the nearest frame: at 1/60 s per frame, 0.01 s is 0.6 frames and runs one, while
    // 0.005 s runs none.
    int frames = static_cast<int>(s / frameSeconds_ + 0.5);
    RunFrames(frames);
}

// False when no such object exists or the tap is not accepted, and then no frame runs.
bool TestApp::Click(const std::string& name) {
    engine::GameObject* go = world.Find(name);
    if (!go || !world.ui().Tap(go)) return false;
    RunFrames(1);
    return true;
}

bool TestApp::LogContains(const std::string& fragment) const {
    for (auto& l : logLines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace testing_support
