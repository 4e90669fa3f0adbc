/*
 * Keeps a list of notifications that survives restarts and hands each to a callback once its time
 * has come. The constructor reads the list from a JSON file, and whatever changes it afterwards
 * rewrites that file whole. Nothing here runs on a timer: due entries go out only when Poll is
 * called. Times are absolute UTC ticks from the injected clock, so time spent with the program
 * closed counts towards a delay.
 */
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/DateTime.h"
#include "engine/Notifications.h"

namespace engine {
namespace {

class StoredNotifications : public LocalNotifications {
  public:
    StoredNotifications(std::string path, std::function<std::int64_t()> now, ShowNotification show)
        : path_(std::move(path)), now_(std::move(now)), show_(std::move(show)) {
        Load();
    }

    void Initialize() override {
        if (pending_.empty()) return;
        // This also drops what the constructor loaded, so entries from an earlier run can be shown
        // only if Poll comes first.
        pending_.clear();
        Store();
    }

    void Schedule(const LocalNotification& n, double delaySeconds) override {
        if (delaySeconds < 0) delaySeconds = 0;
        pending_.push_back({n, now_() + static_cast<std::int64_t>(delaySeconds * kTicksPerSecond)});
        Store();
    }

    void Poll() override {
        if (pending_.empty()) return;
        const std::int64_t now = now_();
        std::vector<Entry> due, later;
        // An entry due exactly now counts as due: at now = 500, dues of 400 and 500 go out and 600
        // stays.
        for (auto& e : pending_) (e.dueUtc <= now ? due : later).push_back(e);
        if (due.empty()) return;
        // Forget them before showing, so a failing service cannot make them repeat.
        pending_ = std::move(later);
        Store();
        // The loop walks a local list, so a callback that schedules another notification does not
        // disturb it.
        for (auto& e : due)
            if (show_) show_(e.n);
    }

  private:
    struct Entry {
        LocalNotification n;
        std::int64_t dueUtc = 0;
    };

    void Load() {
        std::ifstream in(path_);
        if (!in) return;
        std::stringstream ss;
        ss << in.rdbuf();
        // With exceptions off, a broken or empty file gives a discarded value and the list starts
        // empty.
        auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
        if (doc.is_discarded() || !doc.is_array()) return;
        for (auto& j : doc) {
            if (!j.is_object()) continue;
            auto text = [&](const char* k) {
                auto it = j.find(k);
                return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            auto due = j.find("due");
            // An entry without an integer time is skipped, while missing texts merely become
            // empty.
            if (due == j.end() || !due->is_number_integer()) continue;
            pending_.push_back({{text("title"), text("text"), text("smallIcon"), text("largeIcon")},
                                due->get<std::int64_t>()});
        }
    }

    void Store() const {
        nlohmann::json doc = nlohmann::json::array();
        for (auto& e : pending_)
            doc.push_back({{"title", e.n.title},
                           {"text", e.n.text},
                           {"smallIcon", e.n.smallIcon},
                           {"largeIcon", e.n.largeIcon},
                           {"due", e.dueUtc}});
        // Written beside and renamed over, so a crash leaves the old list or the new one.
        const std::string tmp = path_ + ".tmp";
        {
            // The inner block closes the stream before the rename.
            std::ofstream out(tmp, std::ios::trunc);
            if (!out) return;
            out << doc.dump();
            if (!out) return;
        }
        std::rename(tmp.c_str(), path_.c_str());
    }

    std::string path_;
    std::function<std::int64_t()> now_;
    ShowNotification show_;
    std::vector<Entry> pending_;
};

}  // namespace

std::unique_ptr<LocalNotifications> MakeStoredNotifications(
    std::string storePath, std::function<std::int64_t()> utcNowTicks, ShowNotification show) {
    return std::make_unique<StoredNotifications>(std::move(storePath), std::move(utcNowTicks),
                                                 std::move(show));
}

}  // namespace engine
