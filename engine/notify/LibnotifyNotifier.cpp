// The desktop notifier on libnotify. The service is reached only when the first notification is
// due, so a game that never notifies never talks to D-Bus.
#include <libnotify/notify.h>

#include <memory>

#include "engine/Notifications.h"

namespace engine {
namespace {

struct Notifier {
    std::function<void(const std::string&)> log;
    bool tried = false;
    bool available = false;
    bool complained = false;

    void Complain(const std::string& why) {
        if (complained) return;
        complained = true;
        if (log) log("notifications: " + why + "; notifications are logged instead");
    }

    void Show(const LocalNotification& n) {
        if (!tried) {
            tried = true;
            available = notify_init("Zipfoot");
            if (!available) Complain("no desktop notification service");
        }
        if (available) {
            NotifyNotification* note =
                notify_notification_new(n.title.c_str(), n.text.c_str(),
                                        n.smallIcon.empty() ? nullptr : n.smallIcon.c_str());
            if (!n.largeIcon.empty())
                notify_notification_set_hint_string(note, "image-path", n.largeIcon.c_str());
            GError* err = nullptr;
            bool shown = notify_notification_show(note, &err);
            g_object_unref(G_OBJECT(note));
            if (shown) {
                if (log) log("notifications: shown \"" + n.title + "\"");
                return;
            }
            // One refusal is enough: a missing daemon would make every later call wait too.
            available = false;
            Complain(err && err->message ? err->message : "the notification service refused");
            if (err) g_error_free(err);
        }
        if (log) log("notification: " + n.title + " — " + n.text);
    }
};

}  // namespace

ShowNotification MakeDesktopNotifier(std::function<void(const std::string&)> log) {
    auto notifier = std::make_shared<Notifier>();
    notifier->log = std::move(log);
    return [notifier](const LocalNotification& n) { notifier->Show(n); };
}

}  // namespace engine
