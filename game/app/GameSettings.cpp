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
    return true;
}
