#pragma once
// Client of the game's own HTTP API: ordered form fields, a random "rand" field and an MD5
// "ck" check field, posted to one endpoint with a 6 s time-out; the parsed record (or none on
// any failure) goes to the caller's completion on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "game/server/WebRequestData.h"

struct GameSettings;

struct ParamsKeyAndValue {
    std::string key;
    std::string value;
};

// Receives the record, or nullptr when the request failed.
using WebCallback = std::function<void(const WebRequestData*)>;

class WebRequestManager : public engine::Behaviour {
  public:
    static constexpr float WWWRequestTimeOut = 6.0f;
    std::string AppSVURL;  // game server base + "ap/zipfoot/api/"
    std::string KeyForHashHead;
    std::string KeyForHashTail;

    void Configure(const GameSettings& s);

    void GetNewUserID(WebCallback callback);
    void SendLoginLog(const std::string& uid, int playCnt, int coins, int levels);
    void SendScoreTime(const std::string& uid, float bestTime, WebCallback callback);
    void SendScoreWin(const std::string& uid, int wins, WebCallback callback);
    void GetRankTime(const std::string& uid, WebCallback callback);
    void GetRankWin(const std::string& uid, WebCallback callback);
    void GetRankListTime(const std::string& uid, int limit, bool isTop100, WebCallback callback);
    void GetRankListWin(const std::string& uid, int limit, bool isTop100, WebCallback callback);
    void EntryLBName(const std::string& uid, const std::string& lbname, WebCallback callback);
    void SendCoinLog(const std::string& uid, int kind, const std::string& tick, int amount,
                     WebCallback callback = nullptr);
    void SendDrinkLog(const std::string& uid, const std::string& tick, int amount,
                      WebCallback callback = nullptr);
    void CheckPBox(const std::string& uid, WebCallback callback);
    void ReceiveP(int seq, WebCallback callback = nullptr);
    // The replay of the race that gave the best time just entered, for the server to race it
    // again ("entryreplay_time.php": "diu", "replay" as base64).
    void SendReplayTime(const std::string& uid, const std::string& replayBase64,
                        WebCallback callback = nullptr);

    // "ck" over the values of every field in order, between the two check texts.
    std::string HashStringForRequestParam(const std::vector<ParamsKeyAndValue>& listParams) const;
    static ParamsKeyAndValue GetRandomParam();
    // Whole milliseconds of a time in seconds, rounded half to even in single precision.
    static int ScoreTimeMillis(float bestTime);

  private:
    void GetRank(const std::string& uid, WebCallback callback, const char* urlReq);
    void GetRankList(const std::string& uid, int limit, bool isTop100, WebCallback callback,
                     const char* urlReq);
    void RequestToWebServer(const std::string& url, std::vector<ParamsKeyAndValue> listParams,
                            WebCallback callback);
    void Send(const char* endpoint, std::vector<ParamsKeyAndValue> fields, WebCallback callback);
};
