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

    // Reads the JSON settings file; missing keys keep their defaults. False (with a reason)
    // when the file cannot be read or is not a JSON object.
    bool LoadFile(const std::string& path, std::string& error);
};
