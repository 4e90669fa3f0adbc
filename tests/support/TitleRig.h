#pragma once
// The game booted headless up to its title, with a scripted game server: each endpoint answers
// with the JSON a test sets (or fails when none is set), and every request is counted. The
// profile can be carried into a second launch by booting again on the same folder.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/DateTime.h"
#include "engine/World.h"
#include "engine/http/FakeHttpClient.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/screens/TitleController.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

namespace title_testing {

class TitleRig {
  public:
    explicit TitleRig(engine::SystemLanguage lang = engine::SystemLanguage::English)
        : lang_(lang) {}

    // Endpoint file name ("check_pbox.php") → JSON body; absent: the request fails.
    std::map<std::string, std::string> answers{
        {"newuid.php", R"({"errcd":0,"userid":"42"})"},
        {"getrank_time.php", R"({"errcd":0,"userrank":1234})"}};

    // A launch: a new app on the same data folder, booted up to a settled title. Without a time
    // given, the clock goes on a minute after where the last launch left it.
    testing_support::TestApp& Launch(std::optional<engine::CivilTime> local = std::nullopt) {
        std::optional<std::int64_t> resumeUtc;
        if (app_ && !local) resumeUtc = app_->clock->UtcNowTicks() + 60 * engine::kTicksPerSecond;
        app_.reset();
        testing_support::TestAppOptions o;
        o.dataDir = dir_.path();
        o.language = lang_;
        if (local) o.localStart = *local;
        app_ = std::make_unique<testing_support::TestApp>(o);
        if (resumeUtc) app_->clock->SetUtc(*resumeUtc);
        app_->http->SetResponder([this](const engine::FakeHttpClient::Request& r)
                                     -> std::optional<engine::HttpResponse> {
            for (const auto& [endpoint, body] : answers)
                if (r.url.size() >= endpoint.size() &&
                    r.url.compare(r.url.size() - endpoint.size(), endpoint.size(), endpoint) == 0)
                    return engine::FakeHttpClient::Json(body);
            return engine::FakeHttpClient::ConnectionFailed();
        });
        app_->Boot();
        WaitForTitle();
        return *app_;
    }

    // Loads the title again in the same run and waits until it has started.
    void ReloadTitle() {
        AppManager::Instance->LoadScene("TitleScene");
        app_->RunUntil([] { return AppManager::Instance->IsFading(); }, 1.0);
        WaitForTitle();
    }

    void WaitForTitle() {
        app_->RunUntil(
            [] {
                return AppManager::currentGamePhase == GamePhase::Title &&
                       !AppManager::Instance->IsFading();
            },
            8.0);
    }

    testing_support::TestApp& app() { return *app_; }
    DataManager& profile() { return *DataManager::Instance; }
    TitleController* title() { return app_->world.FindObjectOfType<TitleController>(); }
    int Requests(const std::string& endpoint) const {
        int n = 0;
        for (const auto& r : app_->http->Requests())
            n += r.url.find(endpoint) != std::string::npos ? 1 : 0;
        return n;
    }
    const engine::FakeHttpClient::Request* LastRequest(const std::string& endpoint) const {
        const engine::FakeHttpClient::Request* last = nullptr;
        for (const auto& r : app_->http->Requests())
            if (r.url.find(endpoint) != std::string::npos) last = &r;
        return last;
    }
    bool Active(const std::string& name) const { return app_->Find(name) != nullptr; }
    const std::string& dataDir() const { return dir_.path(); }

  private:
    engine::SystemLanguage lang_;
    testing_support::TempDir dir_{"title"};
    std::unique_ptr<testing_support::TestApp> app_;
};

}  // namespace title_testing
