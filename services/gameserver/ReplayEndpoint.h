#pragma once
// The replay check's endpoint, "entryreplay_time.php", and what it changes in the time lists:
// each row says whether a replay verified it ("list_verified", 1 or 0, beside the other list
// arrays), and a top list leaves out the rows whose replay disagreed.
#include <nlohmann/json.hpp>
#include <vector>

#include "services/gameserver/Endpoints.h"
#include "services/gameserver/Rankings.h"

namespace gameserver {

class GameServer;

struct ReplayEndpoint {
    static constexpr const char* kName = "entryreplay_time.php";
    // Fields before "rand": "diu", "replay".
    static Outcome EntryReplayTime(GameServer& s, const Endpoints::Values& v, nlohmann::json& out);
    // How many rows beyond the page a top time list reads, so the page stays full once the
    // disputed rows are left out.
    static int ExtraTopRows(GameServer& s);
    // Marks a time list's rows; a top list drops disputed rows and keeps at most limit.
    static void MarkTimeRows(GameServer& s, bool top, int limit, std::vector<RankRow>& rows,
                             nlohmann::json& out);
};

}  // namespace gameserver
