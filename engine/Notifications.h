#pragma once
// Local notifications: the device shows a message some time from now, also when the game has
// been closed in between. Initialize cancels every notification scheduled before it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct LocalNotification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
};

class LocalNotifications {
  public:
    virtual ~LocalNotifications() = default;
    // Cancels every notification scheduled so far.
    virtual void Initialize() = 0;
    virtual void Schedule(const LocalNotification& n, double delaySeconds) = 0;
    // Delivers what has come due; the frame loop calls it once per frame.
    virtual void Poll() {}
};

// Shows nothing; what a World has until the host installs a real service.
class NullNotifications : public LocalNotifications {
  public:
    void Initialize() override {}
    void Schedule(const LocalNotification&, double) override {}
};

// Records every call for tests.
class RecordingNotifications : public LocalNotifications {
  public:
    struct Scheduled {
        LocalNotification notification;
        double delaySeconds = 0;
    };
    int initializeCount = 0;
    std::vector<Scheduled> scheduled;  // every Schedule call, in order
    std::vector<Scheduled> pending;    // scheduled since the last Initialize

    void Initialize() override {
        ++initializeCount;
        pending.clear();
    }
    void Schedule(const LocalNotification& n, double delaySeconds) override {
        scheduled.push_back({n, delaySeconds});
        pending.push_back({n, delaySeconds});
    }
};

using ShowNotification = std::function<void(const LocalNotification&)>;

// Notifications kept with their due time in a small file (one JSON document at `storePath`), so
// one whose time comes while the game is closed is shown at the next start, at once. Poll hands
// each due notification to `show` once and forgets it. A missing or damaged file means none.
std::unique_ptr<LocalNotifications> MakeStoredNotifications(
    std::string storePath, std::function<std::int64_t()> utcNowTicks, ShowNotification show);

// Shows a notification on the desktop through its notification service (D-Bus). Where none runs
// (headless, CI) it logs that once and from then on logs each notification's title instead.
ShowNotification MakeDesktopNotifier(std::function<void(const std::string&)> log);

}  // namespace engine
