/*
 * Turns a server answer into ranked rows and formats ranks and scores for display. The server
 * sends scores, from highest to lowest, and only the player's own rank; RankRows counts outward
 * from that rank, and equal scores share a rank.
 */
#include "game/server/RankingList.h"

#include <cstdio>

#include "game/app/TextFormat.h"
#include "game/profile/DataManager.h"
#include "game/server/WebRequestData.h"

// With scores 90, 80, 80, 70 and the player on 80 at rank 2, the ranks become 1, 2, 2, 4. Returns
// nothing for a missing answer, an error code or lists of unequal length.
std::optional<std::vector<RankingRowData>> RankRows(const WebRequestData* data,
                                                    const std::string& myUserID) {
    if (!data || data->errcd != 0) return std::nullopt;
    const auto& ids = data->list_userid;
    const auto& scores = data->list_score;
    if (ids.size() != scores.size() || ids.size() != data->list_username.size())
        return std::nullopt;

    const int R = data->userrank;
    std::vector<RankingRowData> rows;
    rows.reserve(ids.size());
    int S = -1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        RankingRowData row;
        row.userID = std::to_string(ids[i]);
        row.score = scores[i];
        row.playerName = data->list_username[i].empty() ? DataManager::DummyUserName(ids[i])
                                                        : data->list_username[i];
        // The verified list may be shorter than the others; rows beyond its end count as
        // unverified.
        row.verified = i < data->list_verified.size() && data->list_verified[i] == 1;
        // S stays -1 when the player is not in the list.
        if (row.userID == myUserID) S = row.score;
        rows.push_back(std::move(row));
    }
    // Run lengths of equal scores: M for the player's score, N for the last score.
    int M = 0, run = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        run = (i > 0 && rows[i].score == rows[i - 1].score) ? run + 1 : 1;
        const bool runEnds = i + 1 == rows.size() || rows[i + 1].score != rows[i].score;
        if (runEnds && rows[i].score == S) M = run;
    }
    const int L = rows.empty() ? -2 : rows.back().score;
    const int N = rows.empty() ? 0 : run;
    const int E0 = L == S ? N : M;

    // The player's rank and everything below it.
    int d = -1;
    if (R >= 1) {
        int sum = 0, cur = L, e = N;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            RankingRowData& row = rows[i];
            if (row.score == S) {
                row.rank = R;
                cur = S;
                sum = R;
                e = E0;
                if (d == -1) d = static_cast<int>(i);
            } else if (row.score < S) {
                if (row.score == cur) {
                    e += 1;
                } else {
                    cur = row.score;
                    // A new lower score skips as many places as rows tied above it: 2 + 2 = 4 in
                    // the example.
                    sum += e;
                    e = 1;
                }
                row.rank = sum;
            }
        }
    }
    // Everything above the player (the whole list when it is the top of the ranking).
    int e = R - d, count = 0, cur = -1;
    // d rows precede the player, so the first row has rank R - d, here 2 - 1 = 1. With R = 0, d is
    // still -1, so numbering starts at 1 and runs through the whole list.
    for (RankingRowData& row : rows) {
        if (R >= 1 && row.score == S) break;
        if (row.score == cur) {
            count += 1;
        } else {
            e += count;
            count = 1;
            cur = row.score;
        }
        row.rank = e;
    }
    return rows;
}

std::string RankLabel(int rank, bool jp) {
    if (rank == 0) return "---";
    return jp ? FormatGrouped(rank) + " 位" : "rank: " + FormatGrouped(rank);
}

std::string RankingScoreText(int score, bool isTime) {
    if (!isTime) return FormatGrouped(score);
    // Time scores count down from 30000, so a higher score is a faster time: 18500 is 11.5
    // seconds, shown as "11.500".
    const float seconds = static_cast<float>(30000 - score) / 1000.0f;
    // "#,0.000": group the whole seconds, keep three decimals.
    std::string fixed = FormatFloat(seconds, 3);
    const std::size_t dot = fixed.find('.');
    // The sign is set aside because a whole part of "-0" would lose it as an integer; 30500 gives
    // "-0.500".
    const bool neg = !fixed.empty() && fixed[0] == '-';
    const std::string whole = fixed.substr(neg ? 1 : 0, dot - (neg ? 1 : 0));
    return (neg ? "-" : "") + FormatGrouped(std::stoll(whole)) + fixed.substr(dot);
}
