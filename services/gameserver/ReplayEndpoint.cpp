/*
 * Checks an uploaded replay against the time the rankings hold for a user, and keeps the result in
 * the server's verified_ marks. Those marks tie the two halves together: EntryReplayTime writes
 * them, while ExtraTopRows and MarkTimeRows read them when a time list is built. ExtraTopRows has
 * to size the read before MarkTimeRows filters the rows.
 */
#include "services/gameserver/ReplayEndpoint.h"

#include <algorithm>
#include <climits>

#include "engine/Base64.h"
#include "game/race/RaceReplay.h"
#include "services/gameserver/Form.h"
#include "services/gameserver/GameServer.h"

namespace gameserver {

namespace {
// A disputed player or two per page is plenty; more than this many are read past on a page.
constexpr int kMaxExtraRows = 100;
}  // namespace

Outcome ReplayEndpoint::EntryReplayTime(GameServer& s, const Endpoints::Values& v,
                                        nlohmann::json& out) {
    auto id = ParseInt(v[0], 1, INT32_MAX);
    if (!id) return {kBadNumber, nullptr, nullptr};
    const auto user = static_cast<UserId>(*id);
    if (user > s.maxUserId_.load()) return {kUnknownUser, nullptr, nullptr};
    // Too large once decoded is refused before the text is decoded at all.
    if (v[1].size() > (kMaxReplayBytes + 2) / 3 * 4) return {kBadReplay, nullptr, nullptr};
    auto bytes = engine::Base64Decode(v[1]);
    if (!bytes) return {kBadReplay, nullptr, nullptr};
    std::optional<std::int32_t> held;
    if (!s.rankings_->ScoreOf(Board::Time, user, &held)) return {kStorageFailure, nullptr, nullptr};
    if (!held) return {kNotFound, nullptr, nullptr};  // no time to verify
    // Time scores are stored as kTimeBase minus milliseconds, so a faster run scores higher.
    // MarkTimeRows does the same subtraction, so both look up marks by the same time.
    const int heldMs = kTimeBase - *held;
    const ReplayCheckResult check = CheckReplay(*bytes, heldMs);
    if (check.verdict == ReplayVerdict::Refused) {
        s.Log("replay from user " + std::to_string(user) + " refused: " + check.why);
        return {kBadReplay, nullptr, nullptr};
    }
    const bool agrees = check.verdict == ReplayVerdict::Agrees;
    // The mark is set before a disagreement is answered, because a disputed result must also reach
    // the lists.
    s.verified_.Set(user, heldMs,
                    agrees ? VerifiedTimes::Mark::Verified : VerifiedTimes::Mark::Disputed);
    if (!agrees) {
        s.Log("replay from user " + std::to_string(user) + " disagrees: " + check.why);
        return {kImplausible, nullptr, nullptr};
    }
    out["verified"] = 1;
    return {};
}

int ReplayEndpoint::ExtraTopRows(GameServer& s) {
    return static_cast<int>(std::min<std::size_t>(s.verified_.DisputedCount(),
                                                  static_cast<std::size_t>(kMaxExtraRows)));
}

void ReplayEndpoint::MarkTimeRows(GameServer& s, bool top, int limit, std::vector<RankRow>& rows,
                                  nlohmann::json& out) {
    nlohmann::json marks = nlohmann::json::array();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto mark = s.verified_.Of(rows[i].id, kTimeBase - rows[i].score);
        // With limit 2 and rows A, B (disputed), C, D, a top list keeps A and C. Other lists keep
        // B, marked 0.
        if (top &&
            (mark == VerifiedTimes::Mark::Disputed || kept >= static_cast<std::size_t>(limit)))
            continue;
        marks.push_back(mark == VerifiedTimes::Mark::Verified ? 1 : 0);
        // Kept rows slide forward in order, staying aligned with marks; the test avoids moving a
        // row onto itself.
        if (kept != i) rows[kept] = std::move(rows[i]);
        ++kept;
    }
    rows.resize(kept);
    out["list_verified"] = std::move(marks);
}

}  // namespace gameserver
