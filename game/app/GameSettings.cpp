/*
 * Reads the settings file as JSON and copies the recognised values over the defaults already in
 * the struct. A value that is missing or of the wrong type leaves its field alone, so a partial
 * file is valid. On failure, error is filled in and no field has been changed.
 */
#include "game/app/GameSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

bool GameSettings::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read settings file " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns exceptions off; a syntax error then yields a discarded value, which
    // the next test reports together with valid JSON that is not an object.
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "settings file " + path + " is not a JSON object";
        return false;
    }
    auto take = [&](const char* key, std::string& field) {
        auto it = j.find(key);
        if (it != j.end() && it->is_string()) field = it->get<std::string>();
    };
    take("gameServerBase", gameServerBase);
    take("configServerBase", configServerBase);
    take("configSku", configSku);
    take("requestCheckHead", requestCheckHead);
    take("requestCheckTail", requestCheckTail);
    take("roomServer", roomServer);
    take("storeUrl", storeUrl);
    take("dataDir", dataDir);
    take("adServiceBase", adServiceBase);
    if (auto c = j.find("consentRegion"); c != j.end() && c->is_boolean())
        consentRegion = c->get<bool>();
    if (auto units = j.find("adUnits"); units != j.end() && units->is_object()) {
        // Looks two levels down and gives up silently at the first mismatch:
        // {"adUnits":{"first":{"banner":"x"}}} changes adUnitFirstBanner alone.
        auto unit = [&](const char* net, const char* kind, std::string& field) {
            auto n = units->find(net);
            if (n == units->end() || !n->is_object()) return;
            auto k = n->find(kind);
            if (k != n->end() && k->is_string()) field = k->get<std::string>();
        };
        unit("first", "banner", adUnitFirstBanner);
        unit("first", "interstitial", adUnitFirstInste);
        unit("first", "reward", adUnitFirstReward);
        unit("first", "appOpen", adUnitFirstOpen);
        unit("second", "banner", adUnitSecondBanner);
        unit("second", "interstitial", adUnitSecondInste);
        unit("second", "reward", adUnitSecondReward);
        unit("third", "interstitial", adUnitThirdInste);
        unit("third", "reward", adUnitThirdReward);
    }
    return true;
}
