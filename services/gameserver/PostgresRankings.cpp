/*
 * Answers ranking questions with at most one query per call, on a connection leased from the pool.
 * The board picks the statement text, Run executes it, and the result is turned into scores, ranks
 * or rows. A false return means that the database gave no answer; a player without a score is a
 * normal answer, with an empty score or rank 0. No scores are kept here, so Offer stores nothing.
 */
#include "services/gameserver/PostgresRankings.h"

namespace gameserver {

namespace {

// One statement per board and question; the board only picks which of two fixed column names
// the text holds.
struct BoardSql {
    // A connection remembers statements by name, so the two boards need different names, which the
    // tag supplies.
    const char* scoreName;
    const char* score;
    const char* rankName;
    const char* rank;
    const char* topName;
    const char* top;
    const char* aroundName;
    const char* around;
};

// The rank is 1 plus the number of better scores, so 90, 80, 80, 70 rank 1, 2, 2, 4. The "around"
// query finds the player's zero-based place as above + tied, where ties go by id just as in its
// ORDER BY, and shifts the window to stay inside the list. With above = 3, tied = 1, total = 6 and
// a limit of 5, the offset is GREATEST(0, LEAST(4 - 2, 6 - 5)) = 1, which still shows the player.
#define ZF_BOARD_SQL(tag, col)                                                            \
    BoardSql {                                                                            \
        "score_" tag, "SELECT " col " FROM users WHERE id = $1", "rank_" tag,             \
            "SELECT CASE WHEN u." col                                                     \
            " IS NULL THEN 0 ELSE 1 + (SELECT COUNT(*) FROM users o "                     \
            "WHERE o." col " > u." col ") END FROM users u WHERE u.id = $1",              \
            "top_" tag,                                                                   \
            "SELECT id, " col ", name FROM users WHERE " col " IS NOT NULL ORDER BY " col \
            " DESC, id LIMIT $1",                                                         \
            "around_" tag,                                                                \
            "WITH me AS (SELECT id, " col " AS s FROM users WHERE id = $1 AND " col       \
            " IS NOT NULL), "                                                             \
            "pos AS (SELECT (SELECT COUNT(*) FROM users WHERE " col                       \
            " > me.s) AS above, "                                                         \
            "(SELECT COUNT(*) FROM users WHERE " col                                      \
            " = me.s AND id < me.id) AS tied, "                                           \
            "(SELECT COUNT(*) FROM users WHERE " col                                      \
            " IS NOT NULL) AS total FROM me) "                                            \
            "SELECT id, " col                                                             \
            ", name, (SELECT above + 1 FROM pos) FROM users "                             \
            "WHERE " col " IS NOT NULL AND EXISTS (SELECT 1 FROM me) ORDER BY " col       \
            " DESC, id "                                                                  \
            "OFFSET (SELECT GREATEST(0, LEAST(above + tied - $2::bigint / 2, total - "    \
            "$2::bigint)) "                                                               \
            "FROM pos) LIMIT $2::bigint"                                                  \
    }

const BoardSql kTime = ZF_BOARD_SQL("time", "time_score");
const BoardSql kWins = ZF_BOARD_SQL("wins", "win_score");
#undef ZF_BOARD_SQL

const BoardSql& Sql(Board board) {
    return board == Board::Time ? kTime : kWins;
}

// Expects id, score and name as the first three columns; a NULL name becomes an empty string, and
// further columns are ignored.
std::vector<RankRow> Rows(const PgResult& r) {
    std::vector<RankRow> rows;
    rows.reserve(static_cast<std::size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) {
        rows.push_back({static_cast<UserId>(r.Int(i, 0)), static_cast<std::int32_t>(r.Int(i, 1)),
                        r.Bytes(i, 2)});
    }
    return rows;
}

}  // namespace

PostgresRankings::PostgresRankings(std::shared_ptr<PgPool> pool) : pool_(std::move(pool)) {}

bool PostgresRankings::ScoreOf(Board board, UserId user, std::optional<std::int32_t>* score) {
    queries_.fetch_add(1);
    auto conn = pool_->Get();
    if (!conn) return false;
    auto r = conn->Run(Sql(board).scoreName, Sql(board).score, PgParams().Int(user));
    if (!r.Ok()) return false;
    // Cleared only once the query has succeeded, so a failed call leaves the caller's value as it
    // was.
    score->reset();
    if (r.Rows() == 1 && !r.IsNull(0, 0)) *score = static_cast<std::int32_t>(r.Int(0, 0));
    return true;
}

bool PostgresRankings::RankOf(Board board, UserId user, std::int64_t* rank) {
    queries_.fetch_add(1);
    auto conn = pool_->Get();
    if (!conn) return false;
    // An unknown id gives no row and a player without a score gives 0; both end as rank 0.
    auto r = conn->Run(Sql(board).rankName, Sql(board).rank, PgParams().Int(user));
    if (!r.Ok()) return false;
    *rank = r.Rows() == 1 ? r.Int(0, 0) : 0;
    return true;
}

bool PostgresRankings::Top(Board board, int limit, std::vector<RankRow>* rows) {
    queries_.fetch_add(1);
    auto conn = pool_->Get();
    if (!conn) return false;
    auto r = conn->Run(Sql(board).topName, Sql(board).top, PgParams().Int(limit));
    if (!r.Ok()) return false;
    *rows = Rows(r);
    return true;
}

bool PostgresRankings::Around(Board board, UserId user, int limit, std::vector<RankRow>* rows,
                              std::int64_t* rank) {
    queries_.fetch_add(1);
    *rank = 0;
    // The outputs are cleared before the query, so a failed call leaves no rows and rank 0.
    rows->clear();
    if (limit <= 0) return true;
    auto conn = pool_->Get();
    if (!conn) return false;
    auto r = conn->Run(Sql(board).aroundName, Sql(board).around, PgParams().Int(user).Int(limit));
    if (!r.Ok()) return false;
    *rows = Rows(r);
    // Every row carries the same rank, so the first is enough. No rows means that the player has
    // no score on this board.
    if (r.Rows() > 0) *rank = r.Int(0, 3);
    return true;
}

std::int32_t PostgresRankings::Offer(Board board, UserId user, std::int32_t score) {
    // With 50 held, an offer of 40 returns 50 and an offer of 60 returns 60. When the query fails,
    // the offered score is returned.
    std::optional<std::int32_t> held;
    if (ScoreOf(board, user, &held) && held && *held > score) return *held;
    return score;
}

nlohmann::json PostgresRankings::Status() {
    return {{"index", "postgres"}, {"queries", queries_.load()}};
}

}  // namespace gameserver
