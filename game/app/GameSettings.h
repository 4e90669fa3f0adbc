#pragma once
// What a shipped build carries as build settings: server addresses, the request check texts,
// the room server, advert units and store page. Read from the settings file; the defaults
// point at this machine so a fresh checkout plays against locally started servers. The check
// texts have no default here: they live only in the settings file.
#include <string>

struct GameSettings {
    std::string gameServerBase = "http://127.0.0.1:8780/";
    std::string configServerBase = "http://127.0.0.1:8780/";
    std::string configSku = "0417";
    std::string requestCheckHead;
    std::string requestCheckTail;
    std::string roomServer = "127.0.0.1:8781";
    std::string storeUrl = "http://127.0.0.1:8780/store/zipfoot";
    std::string dataDir;
    // The advert service the three advert networks load from, and their unit ids.
    std::string adServiceBase = "http://127.0.0.1:8782/";
    std::string adUnitFirstBanner = "house-banner", adUnitFirstInste = "house-inste",
                adUnitFirstReward = "house-reward", adUnitFirstOpen = "house-open";
    std::string adUnitSecondBanner = "house-banner-2", adUnitSecondInste = "house-inste-2",
                adUnitSecondReward = "house-reward-2";
    std::string adUnitThirdInste = "house-inste-3", adUnitThirdReward = "house-reward-3";
    // Whether the player is where the consent rules apply: a desktop has no region service, so
    // it is a setting, on unless the settings file says otherwise.
    bool consentRegion = true;

    // Reads the JSON settings file; missing keys keep their defaults. False (with a reason)
    // when the file cannot be read or is not a JSON object.
    bool LoadFile(const std::string& path, std::string& error);
};
