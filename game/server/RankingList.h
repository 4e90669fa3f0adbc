#pragma once
// The rows of a ranking list as the server sent them, ranked on the client: equal scores share
// a rank (1, 2, 2, 4), and a list around the player is anchored on the player's own rank.
#include <optional>
#include <string>
#include <vector>

struct WebRequestData;

struct RankingRowData {
    int rank = 0;
    std::string userID;
    int score = 0;
    std::string playerName;
    bool verified = false;  // a race replay verified the time
};

// The list's rows in server order with their ranks, or nothing when the answer is unusable (no
// record, an error code, or arrays of unequal length). An empty name becomes the default name.
std::optional<std::vector<RankingRowData>> RankRows(const WebRequestData* data,
                                                    const std::string& myUserID);

// The rank label: "---" for no rank, else "1,234 位" or "rank: 1,234".
std::string RankLabel(int rank, bool jp);
// A list row's score: the time ranking holds 30000 minus milliseconds, shown as seconds with
// three decimals; the wins ranking shows the count.
std::string RankingScoreText(int score, bool isTime);
