// Stored local notifications: due ones are shown once, an earlier schedule is cancelled by
// Initialize, and a notification whose time came while the game was closed shows at the next start.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/DateTime.h"
#include "engine/Notifications.h"
#include "support/TempDir.h"

using engine::kTicksPerSecond;
using engine::LocalNotification;

namespace {
struct Rig {
    testing_support::TempDir dir{"notify"};
    std::int64_t now = engine::TicksFromCivil({2024, 4, 1, 12, 0, 0});
    std::vector<std::string> shown;
    std::string path() const { return dir.path() + "/notifications.json"; }
    std::unique_ptr<engine::LocalNotifications> Open() {
        return engine::MakeStoredNotifications(
            path(), [this] { return now; },
            [this](const LocalNotification& n) { shown.push_back(n.title); });
    }
};
LocalNotification Note(std::string title) {
    return {std::move(title), "text", "icon_0", "icon_1"};
}
}  // namespace

TEST(StoredNotifications, ShowsEachOnceWhenDue) {
    Rig r;
    auto n = r.Open();
    n->Schedule(Note("a"), 60);
    n->Schedule(Note("b"), 120);
    r.now += 59 * kTicksPerSecond;
    n->Poll();
    EXPECT_TRUE(r.shown.empty());
    r.now += 1 * kTicksPerSecond;
    n->Poll();
    n->Poll();
    EXPECT_EQ(r.shown, std::vector<std::string>{"a"});
    r.now += 600 * kTicksPerSecond;
    n->Poll();
    EXPECT_EQ(r.shown, (std::vector<std::string>{"a", "b"}));
}

TEST(StoredNotifications, InitializeCancelsEverythingScheduledBefore) {
    Rig r;
    auto n = r.Open();
    n->Schedule(Note("old"), 60);
    n->Initialize();
    n->Schedule(Note("new"), 30);
    r.now += 3600 * kTicksPerSecond;
    n->Poll();
    EXPECT_EQ(r.shown, std::vector<std::string>{"new"});
    // Cancelled for good: a restart does not bring it back either.
    auto again = r.Open();
    again->Poll();
    EXPECT_EQ(r.shown, std::vector<std::string>{"new"});
}

TEST(StoredNotifications, ATimeThatCameWhileClosedShowsAtTheNextStart) {
    Rig r;
    {
        auto n = r.Open();
        n->Schedule(Note("end of training"), 1800);
    }  // the game quits
    r.now += 7200 * kTicksPerSecond;
    auto n = r.Open();
    EXPECT_TRUE(r.shown.empty());
    n->Poll();
    EXPECT_EQ(r.shown, std::vector<std::string>{"end of training"});
    // Not again at the start after that.
    auto third = r.Open();
    third->Poll();
    EXPECT_EQ(r.shown.size(), 1u);
}

TEST(StoredNotifications, ADamagedFileMeansNoneAndIsReplaced) {
    Rig r;
    {
        std::ofstream out(r.path());
        out << "{not json";
    }
    auto n = r.Open();
    n->Poll();
    EXPECT_TRUE(r.shown.empty());
    n->Schedule(Note("fresh"), 1);
    r.now += 2 * kTicksPerSecond;
    auto reopened = r.Open();
    reopened->Poll();
    EXPECT_EQ(r.shown, std::vector<std::string>{"fresh"});
}
