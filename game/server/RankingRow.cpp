/*
 * Keeps a row's values apart from the widgets that show them, so they may be set before or after
 * the row starts: the setters store and redraw only once started, and Start draws whatever was
 * stored by then.
 */
#include "game/server/RankingRow.h"

#include "engine/ui/Ui.h"
#include "game/server/RankingList.h"

void RankingRow::SetValues(int r, const std::string& name, int s, bool time, engine::Color c) {
    rank = r;
    playerName = name;
    score = s;
    isTime = time;
    colorText = c;
    if (isStarted) DrawRow();
}

void RankingRow::SetVerified(bool v) {
    verified = v;
    if (isStarted) DrawRow();
}

void RankingRow::Start() {
    isStarted = true;
    DrawRow();
}

void RankingRow::DrawRow() {
    if (textRank) {
        textRank->text = std::to_string(rank);
        textRank->color = colorText;
    }
    if (textPlayerName) {
        textPlayerName->text = playerName;
        textPlayerName->color = colorText;
    }
    // A wins row hides the mark even if verified is still set from earlier use.
    if (objVerified) objVerified->SetActive(verified && isTime);
    if (textScore) {
        textScore->text = RankingScoreText(score, isTime);
        textScore->color = colorText;
    }
}
