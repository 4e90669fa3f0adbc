/*
 * Sends every request along one path: an endpoint method lists its fields, Send adds the random
 * field and the full address, and RequestToWebServer appends the check value, posts the form and
 * hands the parsed reply to the callback. Configure must run first, since it sets the address and
 * both check texts. A record reaching the callback means only that the body could be parsed, so
 * the callback still has to look at errcd.
 */
#include "game/server/WebRequestManager.h"

#include "game/race/RaceReplay.h"

#include <cmath>

#include "engine/Crypto.h"
#include "engine/Device.h"
#include "engine/Http.h"
#include "engine/World.h"
#include "game/app/GameSettings.h"

void WebRequestManager::Configure(const GameSettings& s) {
    // Ends in a slash because Send appends the endpoint name directly.
    AppSVURL = s.gameServerBase + "ap/zipfoot/api/";
    KeyForHashHead = s.requestCheckHead;
    KeyForHashTail = s.requestCheckTail;
}

// The value is among the hashed fields, so two requests with otherwise equal fields still get
// different check values.
ParamsKeyAndValue WebRequestManager::GetRandomParam() {
    return {"rand", engine::NewGuid()};
}

std::string WebRequestManager::HashStringForRequestParam(
    const std::vector<ParamsKeyAndValue>& listParams) const {
    // Values are joined without keys or separators: with the check texts H and T and the values 12
    // and 3, the hash is taken over "H123T". Changing the order of a request's fields therefore
    // changes the result.
    std::string text = KeyForHashHead;
    for (auto& p : listParams) text += p.value;
    text += KeyForHashTail;
    return engine::Md5Hex(text);
}

int WebRequestManager::ScoreTimeMillis(float bestTime) {
    // The race rules' rounding, so the server's replay check reads a time as the game sent it.
    return RaceTimeMillis(bestTime);
}

void WebRequestManager::RequestToWebServer(const std::string& url,
                                           std::vector<ParamsKeyAndValue> listParams,
                                           WebCallback callback) {
    engine::FormFields form;
    for (auto& p : listParams) form.emplace_back(p.key, p.value);
    // Computed from listParams, which does not contain "ck" itself, and added to the form after
    // all the fields it covers.
    form.emplace_back("ck", HashStringForRequestParam(listParams));
    // The reply is dropped when this object is gone by then. The callback does not run at all in
    // that case, not even with nullptr, so a caller must not rely on hearing back.
    std::weak_ptr<const void> life = gameObject().lifeToken();
    world().http().PostForm(url, form, WWWRequestTimeOut,
                            [life, callback](const engine::HttpResponse& r) {
                                if (life.expired() || !callback) return;
                                if (!r.Ok()) {
                                    callback(nullptr);
                                    return;
                                }
                                // The record lives only until this function returns, so a callback
                                // must copy what it wants to keep and not store the pointer.
                                WebRequestData data;
                                if (!data.FromJson(r.body)) {
                                    callback(nullptr);
                                    return;
                                }
                                callback(&data);
                            });
}

void WebRequestManager::Send(const char* endpoint, std::vector<ParamsKeyAndValue> fields,
                             WebCallback callback) {
    // Added after the endpoint's own fields and before the hash is taken, so it is the last value
    // hashed.
    fields.push_back(GetRandomParam());
    RequestToWebServer(AppSVURL + endpoint, std::move(fields), std::move(callback));
}

// The one request that describes the device; it carries no "diu" field.
void WebRequestManager::GetNewUserID(WebCallback callback) {
    auto& d = world().device();
    Send("newuid.php",
         {{"os", d.operatingSystem()},
          {"dvname", d.deviceModel()},
          {"lang_jp", d.systemLanguage() == engine::SystemLanguage::Japanese ? "1" : "0"}},
         std::move(callback));
}

// With a null callback the outcome is dropped here: a failed post is neither reported nor
// repeated.
void WebRequestManager::SendLoginLog(const std::string& uid, int playCnt, int coins, int levels) {
    Send("loginlog.php",
         {{"diu", uid},
          {"play_cnt", std::to_string(playCnt)},
          {"coins", std::to_string(coins)},
          {"levels", std::to_string(levels)}},
         nullptr);
}

// The time travels as whole milliseconds, so 25.5 seconds is sent as "25500".
void WebRequestManager::SendScoreTime(const std::string& uid, float bestTime,
                                      WebCallback callback) {
    Send("entryrank_time.php",
         {{"diu", uid}, {"score_time", std::to_string(ScoreTimeMillis(bestTime))}},
         std::move(callback));
}

// The replay text is a field like the others, so the check value covers all of it.
void WebRequestManager::SendReplayTime(const std::string& uid, const std::string& replayBase64,
                                       WebCallback callback) {
    Send("entryreplay_time.php", {{"diu", uid}, {"replay", replayBase64}}, std::move(callback));
}

void WebRequestManager::SendScoreWin(const std::string& uid, int wins, WebCallback callback) {
    Send("entryrank_win.php", {{"diu", uid}, {"score_win", std::to_string(wins)}},
         std::move(callback));
}

// Time and wins rankings send the same field and differ only in the endpoint.
void WebRequestManager::GetRank(const std::string& uid, WebCallback callback, const char* urlReq) {
    Send(urlReq, {{"diu", uid}}, std::move(callback));
}
void WebRequestManager::GetRankTime(const std::string& uid, WebCallback callback) {
    GetRank(uid, std::move(callback), "getrank_time.php");
}
void WebRequestManager::GetRankWin(const std::string& uid, WebCallback callback) {
    GetRank(uid, std::move(callback), "getrank_win.php");
}

// The top list ignores both uid and limit and asks for user "0" with 100 rows. Otherwise the given
// uid and limit are sent unchanged.
void WebRequestManager::GetRankList(const std::string& uid, int limit, bool isTop100,
                                    WebCallback callback, const char* urlReq) {
    if (isTop100)
        Send(urlReq, {{"diu", "0"}, {"limit", "100"}}, std::move(callback));
    else
        Send(urlReq, {{"diu", uid}, {"limit", std::to_string(limit)}}, std::move(callback));
}
void WebRequestManager::GetRankListTime(const std::string& uid, int limit, bool isTop100,
                                        WebCallback callback) {
    GetRankList(uid, limit, isTop100, std::move(callback), "getranklist_time.php");
}
void WebRequestManager::GetRankListWin(const std::string& uid, int limit, bool isTop100,
                                       WebCallback callback) {
    GetRankList(uid, limit, isTop100, std::move(callback), "getranklist_win.php");
}

void WebRequestManager::EntryLBName(const std::string& uid, const std::string& lbname,
                                    WebCallback callback) {
    Send("updatelbname.php", {{"diu", uid}, {"lbname", lbname}}, std::move(callback));
}

// The values are hashed in the order uid, kind, tick, amount, then the random one. With the
// default null callback a failure goes unnoticed, so a caller that needs the outcome must pass
// one.
void WebRequestManager::SendCoinLog(const std::string& uid, int kind, const std::string& tick,
                                    int amount, WebCallback callback) {
    Send("coinlog.php",
         {{"diu", uid}, {"k", std::to_string(kind)}, {"ti", tick}, {"amt", std::to_string(amount)}},
         std::move(callback));
}

void WebRequestManager::SendDrinkLog(const std::string& uid, const std::string& tick, int amount,
                                     WebCallback callback) {
    Send("drinklog.php", {{"diu", uid}, {"ti", tick}, {"amt", std::to_string(amount)}},
         std::move(callback));
}

void WebRequestManager::CheckPBox(const std::string& uid, WebCallback callback) {
    Send("check_pbox.php", {{"diu", uid}}, std::move(callback));
}

// Carries no "diu" field, so the hash covers just seq and the random value.
void WebRequestManager::ReceiveP(int seq, WebCallback callback) {
    Send("receive_p.php", {{"seq", std::to_string(seq)}}, std::move(callback));
}
