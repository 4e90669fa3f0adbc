#pragma once
// "DialogRanking": the time or wins ranking over the title or the lobby, as the top 100 or the
// players around the player's own rank. Ranks are worked out here from the scores; the player's
// row is highlighted and scrolled into view.
#include <array>
#include <functional>
#include <vector>

#include "engine/Math.h"
#include "game/app/DialogBaseController.h"
#include "game/server/RankingList.h"

namespace engine {
class GameObject;
class RectTransform;
class ScrollRect;
class Text;
class World;
}  // namespace engine

class RankingRow;
class TabButton;
struct WebRequestData;

class RankingDialogController : public DialogBaseController {
  public:
    static constexpr int PageLimit = 100;

    // Scene values.
    engine::Text* textTitle = nullptr;
    // Makes one row under the given parent (the row template).
    std::function<RankingRow*(engine::GameObject* parent)> rowTemplate;
    float rowHeight = 64;
    engine::RectTransform* scrollContent = nullptr;
    engine::ScrollRect* rectScrollView = nullptr;
    engine::Color colorNormal = engine::Color::Black();
    engine::Color colorMe{0.96f, 0.42f, 0.13f, 1};
    engine::GameObject* objConnecting = nullptr;
    engine::GameObject* objError = nullptr;
    std::array<TabButton*, 2> tabTop100OrMyRankButtons{};

    // Run-time.
    bool isShown = false;
    std::vector<RankingRowData> listRankRowData;
    RankingRow* rowPlayer = nullptr;

    void OnTop100OrMyRankSelected(int tabIndex);
    void OnClickClose();
    void RequestGetRankList();
    void CallbackGetRankList(const WebRequestData* data);

    void DoStartDialog() override;
    void Draw() override;
    void DoDialogShown() override;

  private:
    bool IsTimeRanking() const;
    int StoredTab() const;
    void DrawTabs(int selected);
    void DestroyRows();
    void AllocateRankRow();
    engine::Routine ScrollToMyRank(RankingRow* row);
    // Only the answer to the latest request fills the list, so a late answer for the other tab
    // cannot show under this one.
    int requestSerial_ = 0;
};

void RegisterRankingDialogScene(engine::World& w);
