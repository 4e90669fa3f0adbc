#pragma once
// Best times the server has seen raced. After a best time is entered, the game uploads the
// replay of that race ("entryreplay_time.php": "diu", "replay" in base64). The server runs it
// through the same race rules the game runs (the rules library, linked), and the player's entry
// is marked verified when the replay's race gives the time the ranking holds, or disputed when
// it gives another: a disputed time stays out of the top list until a better time is entered.
// A replay that is cut short, too large or out of range is refused and changes nothing.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/gameserver/Store.h"

namespace gameserver {

enum class ReplayVerdict { Refused, Agrees, Disagrees };

struct ReplayCheckResult {
    ReplayVerdict verdict = ReplayVerdict::Refused;
    int replayMs = 0;  // the time the replay's race gives (when it ran)
    std::string why;   // for the log, when refused or disagreeing
};

// Runs the replay (raw bytes, at most the replay size limit) against the time the ranking holds
// for the player, in milliseconds.
ReplayCheckResult CheckReplay(std::string_view bytes, int heldMs);

// Which players' held best times a replay has confirmed or contradicted. A mark belongs to the
// time it was made for: once the player enters a better time, the entry is unverified again.
class VerifiedTimes {
  public:
    enum class Mark { None, Verified, Disputed };

    void Set(UserId user, int ms, Mark mark);
    Mark Of(UserId user, int heldMs) const;
    // Entries marked disputed (some may be for times since bettered): how many extra rows a
    // top list must read to fill its page.
    std::size_t DisputedCount() const;

  private:
    struct Entry {
        int ms = 0;
        Mark mark = Mark::None;
    };
    mutable std::mutex mutex_;
    std::unordered_map<UserId, Entry> marks_;
    std::size_t disputed_ = 0;
};

}  // namespace gameserver
