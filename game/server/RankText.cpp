// The player's rank written into a label: a small waiting animation until the server answers,
// then the rank ("---" for none or any failure).
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/server/RankingList.h"

namespace {

engine::Routine RankTextRoutine(engine::Text* text, bool wins) {
    static constexpr const char* kWaiting[] = {".  ", ".. ", "...", " ..", "  .", "   "};
    text->text.clear();
    co_await engine::NextFrame();
    DataManager* dm = DataManager::Instance;
    if (!dm) {
        text->text = "---";
        co_return;
    }
    if (wins) {
        dm->GetWinsRankingRankSetTmp();
    } else {
        dm->GetTimeRankingRankSetTmp();
    }
    auto rank = [dm, wins] { return wins ? dm->winsRankingRank : dm->timeRankingRank; };
    int counter = 0;
    do {
        text->text = kWaiting[counter % 6];
        co_await engine::WaitSeconds(0.05f);
        counter += 1;
    } while (rank() == -1);
    text->text = RankLabel(rank(), dm->IsJP());
}

}  // namespace

// The routine belongs to the label, so it ends with the screen that shows it.
void AppManager::SetTimeRankText(engine::Text* text) {
    if (text) text->StartRoutine(RankTextRoutine(text, false));
}

void AppManager::SetWinsRankText(engine::Text* text) {
    if (text) text->StartRoutine(RankTextRoutine(text, true));
}
