#pragma once
// Boots the game headless on a clock the test steps by hand: real preference stores in a fresh
// temporary folder, a fake device clock and device, a scripted HTTP client and the recording
// audio backend. Each frame advances real and game time by `frameSeconds`.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/Device.h"
#include "engine/World.h"
#include "engine/http/FakeHttpClient.h"
#include "game/app/GameSettings.h"
#include "support/TempDir.h"

namespace testing_support {

struct TestAppOptions {
    std::string dataDir;  // empty: a fresh temporary folder owned by the app
    engine::SystemLanguage language = engine::SystemLanguage::English;
    std::string zone = "UTC";
    engine::CivilTime localStart{2024, 4, 1, 12, 0, 0};
    double frameSeconds = 1.0 / 60.0;
    bool captureLog = true;
    // The application manager switches the log off at creation, as a shipped game does; tests
    // that read log lines turn it back on after boot.
    bool keepLogOn = true;
};

class TestApp {
  public:
    explicit TestApp(TestAppOptions o = {});
    ~TestApp();

    engine::World world;
    GameSettings settings;
    engine::FakeClock* clock = nullptr;
    engine::FakeDeviceInfo* device = nullptr;
    engine::FakeHttpClient* http = nullptr;
    std::vector<std::string> logLines;
    std::vector<std::string> warnings;  // the log's warnings: storage trouble, recoveries

    // Registers the game's scenes and loads "Base"; the first frame runs the load.
    void Boot();
    void RunFrames(int n);
    void RunSeconds(double s);
    // Runs frames until the predicate holds or `maxSeconds` pass; true when it held.
    template <class P>
    bool RunUntil(P pred, double maxSeconds) {
        double end = world.time().unscaledTime + maxSeconds;
        while (world.time().unscaledTime < end) {
            if (pred()) return true;
            RunFrames(1);
        }
        return pred();
    }
    // RunUntil for the active scene's name.
    bool RunUntilScene(std::string_view name, double maxSeconds) {
        return RunUntil(
            [&] {
                const engine::Scene* scene = world.GetActiveScene();
                return scene && scene->name() == name;
            },
            maxSeconds);
    }
    // Runs frames with a millisecond of real time between them until the predicate holds or
    // `wallSeconds` of real time pass, for transfers that run on the wall clock.
    template <class P>
    bool PumpUntil(P pred, double wallSeconds) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<int>(wallSeconds * 1000));
        while (!pred() && std::chrono::steady_clock::now() < end) {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    double Now() const { return world.time().unscaledTime; }
    engine::GameObject* Find(const std::string& name) const { return world.Find(name); }
    engine::GameObject* FindWithTag(const std::string& tag) const { return world.FindWithTag(tag); }
    // Taps the named button through the real hit testing; false when the tap cannot reach it.
    bool Click(const std::string& name);
    bool LogContains(const std::string& fragment) const;
    const std::string& dataDir() const { return dataDir_; }

  private:
    std::optional<TempDir> ownedDir_;
    std::string dataDir_;
    double frameSeconds_;
    bool keepLogOn_;
};

}  // namespace testing_support
