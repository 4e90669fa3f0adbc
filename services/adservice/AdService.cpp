/*
 * Answers advert requests over HTTP and counts what became of them. Start checks the settings,
 * makes the creatives, registers the routes, binds the port and listens on thread_; Stop ends and
 * joins that thread. Fill remembers each advert it hands out under a new id, and Impression and
 * Reward look that id up to mark it shown and then rewarded. The handlers share one Impl, whose
 * mutex guards the networks, the random draws, the served adverts and the counts.
 */
#include "services/adservice/AdService.h"

#include <chrono>
#include <deque>
#include <nlohmann/json.hpp>

#include "services/gameserver/HttpLib.h"

namespace adservice {

namespace {
// Caps the memory spent on served adverts; past it the oldest id is forgotten and a later report
// on it gets a 404.
constexpr std::size_t kMaxAdsRemembered = 10000;
const char* const kKinds[] = {"banner", "interstitial", "rewarded", "appopen"};

bool KnownKind(const std::string& k) {
    for (const char* kind : kKinds)
        if (k == kind) return true;
    return false;
}

// Creative names are ours; anything else in the path is refused before a lookup.
bool PlainName(const std::string& n) {
    if (n.empty() || n.size() > 64) return false;
    for (char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return n.find("..") == std::string::npos;
}

// The page a tap on a house advert opens: the advertised app's own page, in both languages.
const char* LandingPage(const std::string& name) {
    if (name != "house-1") return nullptr;
    return R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Zipfoot 2</title>
<style>body{font-family:sans-serif;background:#3a82dc;color:#fff;text-align:center;padding:3em}
h1{font-size:3em;margin:0}p{font-size:1.4em}</style></head>
<body><h1>ZIPFOOT 2</h1><p>Coming soon: relays, hurdles and a longer track.</p>
<p lang="ja">近日公開：リレー、ハードル、もっと長いトラック。</p></body></html>
)";
}

// dump() throws on text that is not valid UTF-8, so bodies carry fixed texts, numbers and checked
// names, not raw request text.
void Json(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}
}  // namespace

// Looks up without inserting and falls back to a shared all-zero entry. Otherwise the reference
// points into this object, so it must not outlive the stats copy it was taken from.
const KindCounts& AdServiceStats::Of(int network, const std::string& kind) const {
    static const KindCounts kNone;
    auto n = byNetwork.find(network);
    if (n == byNetwork.end()) return kNone;
    auto k = n->second.find(kind);
    return k == n->second.end() ? kNone : k->second;
}

struct AdService::Impl {
    httplib::Server server;
    // Filled by Start before the server thread exists and only read after that, so the handlers
    // use it without the lock.
    std::map<std::string, Creative> creatives;
    mutable std::mutex mutex;  // everything below
    std::map<int, NetworkBehaviour> networks;
    std::mt19937_64 random;
    AdServiceStats stats;
    struct Served {
        int network;
        std::string kind;
        bool impressed = false, rewarded = false;
    };
    std::map<std::string, Served> served;
    std::deque<std::string> servedOrder;
    std::uint64_t nextId = 1;
    int rewardSeconds = 5, closeAfterSec = 2;

    // Uniform over 0..99. The caller holds the mutex, since a draw changes the generator.
    int Draw100() { return static_cast<int>(std::uniform_int_distribution<int>(0, 99)(random)); }

    // Works in two locked steps and sleeps the network's latency between them, so a slow network
    // does not hold up other requests.
    void Fill(const httplib::Request& req, httplib::Response& res) {
        int network = 0;
        try {
            // stoi throws on a missing or non-numeric value and on one too large for an int; all
            // end in a 400.
            network = std::stoi(req.get_param_value("network"));
        } catch (...) {
            return Json(res, 400, {{"error", "network must be a number"}});
        }
        const std::string kind = req.get_param_value("kind");
        if (!KnownKind(kind)) return Json(res, 400, {{"error", "unknown advert kind"}});
        const std::string name = CreativeName(network, kind);
        NetworkBehaviour b;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = networks.find(network);
            // Both tests matter: network 9 may be configured but has no banner name, so that pair
            // gets a 404 and is not counted as a request.
            if (it == networks.end() || name.empty())
                return Json(res, 404, {{"error", "no such placement"}});
            b = it->second;
            // Counted before the wait, so requests can run ahead of fills, noFills and failures
            // together.
            ++stats.byNetwork[network][kind].requests;
        }
        if (b.latencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(b.latencyMs));
        std::lock_guard<std::mutex> lock(mutex);
        KindCounts& counts = stats.byNetwork[network][kind];
        // The fill draw is made only for requests that did not fail. With failurePercent 10 and
        // fillPercent 50, about 10 of 100 requests fail, 45 are filled and 45 are not. Draws stop
        // at 99, so 0 never fails and 100 always does.
        if (Draw100() < b.failurePercent) {
            ++counts.failures;
            return Json(res, 503, {{"error", "network failure"}});
        }
        if (Draw100() >= b.fillPercent) {
            ++counts.noFills;
            return Json(res, 200, {{"fill", false}});
        }
        ++counts.fills;
        // nextId runs across networks and kinds, so an id such as "7-rewarded-3" does not come
        // back for a later advert.
        const std::string id =
            std::to_string(network) + "-" + kind + "-" + std::to_string(nextId++);
        served[id] = Served{network, kind};
        servedOrder.push_back(id);
        // served and servedOrder hold the same ids: the 10001st advert pushes the first out of
        // both.
        if (servedOrder.size() > kMaxAdsRemembered) {
            served.erase(servedOrder.front());
            servedOrder.pop_front();
        }
        // at() throws for an unknown name, so MakeCreatives has to make every name CreativeName
        // can return.
        const Creative& c = creatives.at(name);
        const bool video = c.contentType == "video/mp4";
        Json(res, 200,
             {{"fill", true},
              {"adId", id},
              {"kind", kind},
              {"media", "/ads/v1/creative/" + name},
              {"mediaType", video ? "video" : "picture"},
              {"seconds", video ? c.seconds : 0.0},
              {"closeAfterSec", closeAfterSec}});
    }

    void CreativeFile(const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        if (!PlainName(name)) return Json(res, 400, {{"error", "bad name"}});
        auto it = creatives.find(name);
        if (it == creatives.end()) return Json(res, 404, {{"error", "no such creative"}});
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++stats.creativeDownloads;
            ++stats.downloadsByName[name];
        }
        res.set_content(it->second.bytes, it->second.contentType.c_str());
    }

    void Page(const httplib::Request& req, httplib::Response& res) {
        const char* page = LandingPage(req.matches[1]);
        if (!page) return Json(res, 404, {{"error", "no such page"}});
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++stats.pageViews;
        }
        res.set_content(page, "text/html; charset=utf-8");
    }

    void Impression(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = served.find(req.get_param_value("adId"));
        if (it == served.end()) return Json(res, 404, {{"error", "unknown advert"}});
        // Refused before counting, so a repeated report leaves the count as it was.
        if (it->second.impressed) return Json(res, 409, {{"error", "already shown"}});
        it->second.impressed = true;
        ++stats.byNetwork[it->second.network][it->second.kind].impressions;
        Json(res, 200, {{"ok", true}});
    }

    // A reward counts once, and only for a rewarded advert that was shown.
    void Reward(const httplib::Request& req, httplib::Response& res) {
        // One lock spans the checks and the update, so two reports arriving together cannot both
        // be counted.
        std::lock_guard<std::mutex> lock(mutex);
        auto it = served.find(req.get_param_value("adId"));
        if (it == served.end()) return Json(res, 404, {{"error", "unknown advert"}});
        Served& s = it->second;
        if (s.kind != "rewarded") return Json(res, 400, {{"error", "not a rewarded advert"}});
        if (!s.impressed) return Json(res, 409, {{"error", "never shown"}});
        if (s.rewarded) return Json(res, 409, {{"error", "already rewarded"}});
        s.rewarded = true;
        ++stats.byNetwork[s.network][s.kind].rewards;
        Json(res, 200, {{"ok", true}});
    }

    void Stats(httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        // An explicit object, so with no counts yet the answer holds {} rather than null.
        nlohmann::json j = nlohmann::json::object();
        for (const auto& [net, kinds] : stats.byNetwork)
            for (const auto& [kind, c] : kinds)
                j[std::to_string(net)][kind] = {
                    {"requests", c.requests},       {"fills", c.fills},
                    {"noFills", c.noFills},         {"failures", c.failures},
                    {"impressions", c.impressions}, {"rewards", c.rewards}};
        Json(res, 200,
             {{"networks", j},
              {"creativeDownloads", stats.creativeDownloads},
              {"pageViews", stats.pageViews}});
    }
};

AdService::AdService(AdServiceSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {}

AdService::~AdService() {
    // Destroying a joinable std::thread ends the program, and the server thread uses *impl_, so it
    // is joined before either goes.
    Stop();
}

bool AdService::Start(std::string* error) {
    if (!CheckAdServiceSettings(settings_, error)) return false;
    Impl& m = *impl_;
    if (!MakeCreatives(settings_.creativesDir, settings_.rewardSeconds, m.creatives, error))
        return false;
    m.networks = settings_.networks;
    m.rewardSeconds = settings_.rewardSeconds;
    m.closeAfterSec = settings_.closeAfterSec;
    // A non-zero seed gives the same sequence of draws on every run; 0 takes a seed from
    // random_device.
    m.random.seed(settings_.seed ? settings_.seed : std::random_device{}());
    m.server.Get("/ads/v1/fill",
                 [&m](const httplib::Request& q, httplib::Response& r) { m.Fill(q, r); });
    m.server.Get(R"(/ads/v1/creative/([^/]+))",
                 [&m](const httplib::Request& q, httplib::Response& r) { m.CreativeFile(q, r); });
    m.server.Get(R"(/ads/v1/page/([^/]+))",
                 [&m](const httplib::Request& q, httplib::Response& r) { m.Page(q, r); });
    m.server.Post("/ads/v1/impression",
                  [&m](const httplib::Request& q, httplib::Response& r) { m.Impression(q, r); });
    m.server.Post("/ads/v1/reward",
                  [&m](const httplib::Request& q, httplib::Response& r) { m.Reward(q, r); });
    m.server.Get("/ads/v1/stats",
                 [&m](const httplib::Request&, httplib::Response& r) { m.Stats(r); });
    if (settings_.listenPort == 0) {
        port_ = m.server.bind_to_any_port(settings_.listenHost.c_str());
    } else {
        port_ = m.server.bind_to_port(settings_.listenHost.c_str(), settings_.listenPort)
                    ? settings_.listenPort
                    : -1;
    }
    if (port_ <= 0) {
        if (error)
            *error = "cannot listen on " + settings_.listenHost + ":" +
                     std::to_string(settings_.listenPort);
        port_ = 0;
        return false;
    }
    thread_ = std::thread([&m] { m.server.listen_after_bind(); });
    // Returning only once the server runs lets the caller connect at once. The wait gives up after
    // 5000 sleeps of a millisecond, so after 5 seconds or a little more.
    for (int i = 0; i < 5000 && !m.server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m.server.is_running()) {
        if (error) *error = "the server did not start";
        Stop();
        return false;
    }
    return true;
}

void AdService::Stop() {
    // Not joinable before a thread was started or after it was joined, so extra calls do nothing.
    if (thread_.joinable()) {
        impl_->server.stop();
        thread_.join();
    }
}

AdServiceStats AdService::stats() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->stats;
}

void AdService::SetNetwork(int network, NetworkBehaviour b) {
    // Adds the network if it is absent. CheckAdServiceSettings is not run here, so the caller
    // keeps the percentages and the latency in range.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->networks[network] = b;
}

}  // namespace adservice
