/*
 * Downloads one JSON configuration, keeps it in WebConfData and answers queries from it. Configure
 * must set the address before ConnectConfigFile starts Download, which parses the body, updates
 * the ad network lists and the banner interval, and then runs the callback. Lists read through
 * Pick or SetAdOrderList hold the Japanese entry first and the one for other languages second. The
 * getters choose an entry, clamp single numbers to their limits and fall back to fixed defaults
 * while nothing is loaded.
 */
#include "game/server/WebConfig.h"

#include <nlohmann/json.hpp>

#include "engine/Device.h"
#include "engine/Http.h"
#include "engine/World.h"
#include "game/app/GameSettings.h"
#include "game/profile/DataManager.h"
#include "game/profile/ProfileCodec.h"
#include "game/server/ConfigLimits.h"

namespace {
// A number beyond an int's range is taken as the nearest int, never wrapped.
int WideToInt(const nlohmann::json& number) {
    // Unsigned values are capped at INT64_MAX before the cast, since a larger one would turn
    // negative: 18446744073709551615 ends as INT32_MAX, not as -1.
    if (number.is_number_unsigned())
        return config_limits::Clamp(static_cast<std::int64_t>(std::min<std::uint64_t>(
                                        number.get<std::uint64_t>(), INT64_MAX)),
                                    INT32_MIN, INT32_MAX);
    return config_limits::Clamp(number.get<std::int64_t>(), INT32_MIN, INT32_MAX);
}
}  // namespace

// A key that is absent or of the wrong type leaves its field as it was. List elements of the wrong
// type are dropped and later ones move up, so ["a", 5, "b"] puts "b" at index 1. Elements are
// appended, so the method expects a fresh record, as Download gives it.
bool WebConfigData::FromJson(const std::string& body) {
    // With exceptions turned off, malformed JSON yields a discarded value instead of a throw.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    auto texts = [&](const char* k, std::vector<std::string>& f) {
        auto it = j.find(k);
        if (it == j.end() || !it->is_array()) return;
        for (auto& e : *it)
            if (e.is_string()) f.push_back(e.get<std::string>());
    };
    auto ints = [&](const char* k, std::vector<int>& f) {
        auto it = j.find(k);
        if (it == j.end() || !it->is_array()) return;
        for (auto& e : *it)
            if (e.is_number_integer()) f.push_back(WideToInt(e));
    };
    auto num = [&](const char* k, int& f) {
        auto it = j.find(k);
        if (it != j.end() && it->is_number_integer()) f = WideToInt(*it);
    };
    texts("shareFormat", shareFormat);
    texts("shareURL", shareURL);
    texts("myadVideoURLJP", myadVideoURLJP);
    texts("myadVideoURLEN", myadVideoURLEN);
    texts("myadJumpURLJP", myadJumpURLJP);
    texts("myadJumpURLEN", myadJumpURLEN);
    texts("insteWaitMsgJP", insteWaitMsgJP);
    texts("insteWaitMsgEN", insteWaitMsgEN);
    ints("rewardInterval", rewardInterval);
    ints("rewardRatio", rewardRatio);
    texts("rewardCoinRange", rewardCoinRange);
    ints("rewardDownRate", rewardDownRate);
    ints("intervalSecInste", intervalSecInste);
    num("launchAdSleepJudgeMin", launchAdSleepJudgeMin);
    num("launchAdIntervalMin", launchAdIntervalMin);
    texts("adOrderBannerV12", adOrderBannerV12);
    texts("adOrderInsteV12", adOrderInsteV12);
    texts("adOrderRewardV12", adOrderRewardV12);
    num("adBannerReloadSec", adBannerReloadSec);
    texts("adOrderBanner", adOrderBanner);
    texts("adOrderInste", adOrderInste);
    texts("rewardAdOrder", rewardAdOrder);
    ints("intervalMinInste", intervalMinInste);
    return true;
}

void WebConfig::Configure(const GameSettings& s) {
    // The trailing slash matters, because the file name is appended directly.
    URLBase = s.configServerBase + "ap/adorder/";
    SKU = s.configSku;
    configURL = URLBase + SKU + ".txt";
}

// The player's language comes from the profile and may differ from the device's. Without a
// DataManager the answer is false, which selects the entries for other languages.
bool WebConfig::PlayerIsJapanese() const {
    return DataManager::Instance && DataManager::Instance->IsJP();
}
bool WebConfig::SystemIsJapanese() const {
    return world().device().systemLanguage() == engine::SystemLanguage::Japanese;
}

void WebConfig::ConnectConfigFile(std::function<void()> callback) {
    // Stored ahead of the Loading test, so a call made during a download is still answered when
    // that download ends.
    callbackConfigLoaded = std::move(callback);
    if (Loading) return;
    StartRoutine(Download());
}

engine::Routine WebConfig::Download() {
    Loading = true;
    // During a reload WebConfData keeps the previous settings and the getters go on answering from
    // them. A failed reload leaves them in place too, because parsing fills a separate record.
    Loaded = false;
    // Shared with the completion, which may outlive this routine if it is stopped.
    struct Pending {
        bool finished = false;
        engine::HttpResponse response;
    };
    auto pending = std::make_shared<Pending>();
    world().http().Get(configURL, WWWRequestTimeOut, [pending](const engine::HttpResponse& r) {
        pending->response = r;
        pending->finished = true;
    });
    // The frame's own reference keeps the record alive while we wait, so the predicate holds a
    // plain pointer, and the awaiter is a named local: GCC 12 mishandles the destruction of
    // temporaries with owning captures inside a co_await expression (seen as a freed
    // reference count under valgrind).
    const Pending* seen = pending.get();
    auto arrived = engine::WaitUntil([seen] { return seen->finished; });
    co_await arrived;
    const engine::HttpResponse& response = pending->response;
    auto data = std::make_unique<WebConfigData>();
    if (!response.Ok() || !data->FromJson(response.body)) {
        Error = true;
    } else {
        // The ad lists follow the device's language and are chosen once per load, while the reward
        // getters ask for the player's language at each call.
        bool sysJp = SystemIsJapanese();
        SetAdOrderList(AdBannerNetworkIDs, data->adOrderBannerV12, sysJp);
        SetAdOrderList(AdInsteNetworkIDs, data->adOrderInsteV12, sysJp);
        SetAdOrderList(AdRewardNetworkIDs, data->adOrderRewardV12, sysJp);
        // The initial 180 lasts until the first successful load; a file without this key gives the
        // record's 0.
        BannerReloadSec =
            config_limits::Clamp(data->adBannerReloadSec, 0, config_limits::kMaxSeconds);
        WebConfData = std::move(data);
        Loaded = true;
        Error = false;
    }
    // Cleared before the callback runs, so that the callback can start another download.
    Loading = false;
    if (callbackConfigLoaded) {
        // A copy is called because the callback may itself call ConnectConfigFile, which would
        // overwrite the stored function while it is running.
        auto cb = callbackConfigLoaded;
        cb();
    }
}

namespace {
// Configuration files are edited by hand; white space around a number is allowed.
std::string Trimmed(const std::string& text) {
    constexpr const char* kSpace = " \t\r\n\f\v";
    std::size_t b = text.find_first_not_of(kSpace);
    if (b == std::string::npos) return {};
    // For " 12 " the first kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
    return text.substr(b, text.find_last_not_of(kSpace) - b + 1);
}
}  // namespace

// Without texts the list keeps its previous IDs, so the built-in ones serve when the file lacks
// the key. Otherwise the list is replaced by the numbers of one text, in their order: "6, x, 9"
// gives 6 and 9, and a text without numbers leaves the list empty.
void WebConfig::SetAdOrderList(std::vector<int>& list, const std::vector<std::string>& texts,
                               bool systemJapanese) {
    if (texts.empty()) return;
    list.clear();
    const std::string& t = texts.size() == 1 || systemJapanese ? texts[0] : texts[1];
    for (auto& piece : profile::Split(t, ',')) {
        int v = 0;
        if (profile::ParseInt(Trimmed(piece), v)) list.push_back(v);
    }
}

namespace {
// Returns false and leaves out untouched for an empty list, so that the caller can apply its
// default. With {10, 20} Japanese gets 10 and any other language 20; with {10} both get 10.
// Entries after the second are ignored.
template <class T>
bool Pick(const std::vector<T>& v, bool japanese, T& out) {
    if (v.empty()) return false;
    if (v.size() == 1 || japanese)
        out = v[0];
    else
        out = v[1];
    return true;
}
}  // namespace

using config_limits::Clamp;

int WebConfig::GetRewardInterval() const {
    int v = 0;
    return WebConfData && Pick(WebConfData->rewardInterval, PlayerIsJapanese(), v)
               ? Clamp(v, 0, config_limits::kMaxCount)
               : 0;
}
int WebConfig::GetRewardRatio() const {
    int v = 0;
    return WebConfData && Pick(WebConfData->rewardRatio, PlayerIsJapanese(), v)
               ? Clamp(v, 0, config_limits::kMaxPercent)
               : 0;
}
// The range 2000 to 4000 stands in for a missing configuration, an empty list and a text that
// ParseRewardCoinRange gives no value for.
std::pair<int, int> WebConfig::GetRewardCoinMinMax() const {
    std::string t;
    if (!WebConfData || !Pick(WebConfData->rewardCoinRange, PlayerIsJapanese(), t))
        return {2000, 4000};
    return config_limits::ParseRewardCoinRange(t).value_or(std::pair<int, int>{2000, 4000});
}
int WebConfig::GetRewardDownRate() const {
    int v = 0;
    // The default 15 applies only when no value is present; a configured 0 stays 0.
    return WebConfData && Pick(WebConfData->rewardDownRate, PlayerIsJapanese(), v)
               ? Clamp(v, 0, config_limits::kMaxPercent)
               : 15;
}
// Chosen by the device's language, like the ad network lists, not by the player's.
int WebConfig::GetIntervalSecInste() const {
    int v = 0;
    return WebConfData && Pick(WebConfData->intervalSecInste, SystemIsJapanese(), v)
               ? Clamp(v, 0, config_limits::kMaxSeconds)
               : 0;
}
int WebConfig::GetLaunchAdSleepJudgeMin() const {
    return WebConfData ? Clamp(WebConfData->launchAdSleepJudgeMin, 0, config_limits::kMaxMinutes)
                       : 0;
}
int WebConfig::GetLaunchAdIntervalMin() const {
    return WebConfData ? Clamp(WebConfData->launchAdIntervalMin, 0, config_limits::kMaxMinutes) : 0;
}
std::string WebConfig::GetShareText() const {
    std::string v;
    return WebConfData && Pick(WebConfData->shareFormat, PlayerIsJapanese(), v) ? v : std::string();
}
std::string WebConfig::GetShareURL() const {
    std::string v;
    return WebConfData && Pick(WebConfData->shareURL, PlayerIsJapanese(), v) ? v : std::string();
}
std::string WebConfig::GetInsteWatingMessage() {
    if (!WebConfData) return {};
    const auto& list =
        PlayerIsJapanese() ? WebConfData->insteWaitMsgJP : WebConfData->insteWaitMsgEN;
    // An empty list must leave here, since there is no index to draw.
    if (list.empty()) return {};
    return list[static_cast<std::size_t>(world().random().Range(0, static_cast<int>(list.size())))];
}
// Videos and pages are paired by index, so lists of unequal length are refused as a whole rather
// than matching a video with the wrong page. A negative idx draws a random pair, and one past the
// end gives no video. Clearing jumpURL first makes both results empty on every early return.
std::string WebConfig::GetMyAdVideoURL(int idx, std::string& jumpURL) {
    jumpURL.clear();
    if (!WebConfData) return {};
    bool jp = PlayerIsJapanese();
    const auto& videos = jp ? WebConfData->myadVideoURLJP : WebConfData->myadVideoURLEN;
    const auto& pages = jp ? WebConfData->myadJumpURLJP : WebConfData->myadJumpURLEN;
    if (videos.empty() || pages.empty() || videos.size() != pages.size() ||
        idx >= static_cast<int>(videos.size()))
        return {};
    if (idx < 0) idx = world().random().Range(0, static_cast<int>(videos.size()));
    jumpURL = pages[static_cast<std::size_t>(idx)];
    return videos[static_cast<std::size_t>(idx)];
}
