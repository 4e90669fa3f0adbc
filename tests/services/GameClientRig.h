#pragma once
// The game's two server components as the bootstrap object carries them (profile, remote
// configuration, request manager), on a world with a stepped clock. With a fake HTTP client the
// test scripts every answer; with the real one they talk to a server on 127.0.0.1.
#include <memory>

#include "engine/World.h"
#include "engine/http/CurlHttpClient.h"
#include "game/app/GameSettings.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"
#include "game/server/WebRequestManager.h"
#include "support/TestApp.h"

namespace gameclient_testing {

inline GameSettings SettingsFor(int port, std::string head = "zF7q",
                                std::string tail = "Kp3xW9mL") {
    GameSettings s;
    s.gameServerBase = "http://127.0.0.1:" + std::to_string(port) + "/";
    s.configServerBase = s.gameServerBase;
    s.configSku = "0417";
    s.requestCheckHead = std::move(head);
    s.requestCheckTail = std::move(tail);
    return s;
}

struct RigOptions {
    engine::SystemLanguage systemLanguage = engine::SystemLanguage::English;
    bool realNetwork = false;
};

class ClientRig {
  public:
    ClientRig(const GameSettings& settings, RigOptions o = {}) : app(AppOptions(o)) {
        if (o.realNetwork) {
            app.world.SetHttp(engine::MakeCurlHttpClient());
            app.http = nullptr;  // the fake is gone
        }
        auto* go = app.world.CreateObject("AppManager");
        profile = go->AddComponent<DataManager>();
        config = go->AddComponent<WebConfig>();
        config->Configure(settings);
        web = go->AddComponent<WebRequestManager>();
        web->Configure(settings);
        app.RunFrames(1);
    }

    void SetPlayerJapanese(bool jp) { profile->SelectedLanguage = jp ? 1 : 0; }

    template <class P>
    bool PumpUntil(P pred, double wallSeconds = 10) {
        return app.PumpUntil(pred, wallSeconds);
    }

    testing_support::TestApp app;
    DataManager* profile = nullptr;
    WebConfig* config = nullptr;
    WebRequestManager* web = nullptr;

  private:
    static testing_support::TestAppOptions AppOptions(const RigOptions& o) {
        testing_support::TestAppOptions a;
        a.language = o.systemLanguage;
        return a;
    }
};

// Collects what a completion received: nothing yet, no record, or a copy of the record.
struct Outcome {
    bool called = false;
    int calls = 0;
    std::optional<WebRequestData> record;
    WebCallback Callback() {
        return [this](const WebRequestData* d) {
            called = true;
            ++calls;
            if (d) {
                record = *d;
            } else {
                record.reset();
            }
        };
    }
};

}  // namespace gameclient_testing
