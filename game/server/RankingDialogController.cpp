/*
 * Runs the ranking dialog from opening to a filled list. Opening clears old rows, Draw sets the
 * title and tabs, and the first request goes out once the dialog is shown; choosing a tab stores
 * the choice and requests again. An answer passes through RankRows, which works out the ranks, and
 * becomes rows stacked in the scroll content, with the view then moved to the player's row if
 * there is one. A serial number ties answers to the latest request.
 */
#include "game/server/RankingDialogController.h"

#include "engine/World.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/app/AppManager.h"
#include "game/app/SoundManager.h"
#include "game/profile/DataManager.h"
#include "game/server/RankingRow.h"
#include "game/server/TabButton.h"
#include "game/server/WebRequestManager.h"

namespace {
void PlaySE(SEID id) {
    if (SoundManager::Instance) SoundManager::Instance->PlaySE(id);
}
}  // namespace

// Selection 0 means the time ranking, which is also the default without a DataManager.
bool RankingDialogController::IsTimeRanking() const {
    return !DataManager::Instance || DataManager::Instance->WitchRankingSelected == 0;
}

// The time and wins rankings remember their tabs separately: 0 is the top 100, 1 is around the
// player.
int RankingDialogController::StoredTab() const {
    DataManager* dm = DataManager::Instance;
    if (!dm) return 0;
    return IsTimeRanking() ? dm->LastSelectedTimeRanking100orMe : dm->LastSelectedWinRanking100orMe;
}

void RankingDialogController::DrawTabs(int selected) {
    for (int i = 0; i < 2; ++i)
        if (TabButton* tab = tabTop100OrMyRankButtons[static_cast<std::size_t>(i)])
            tab->DrawItem(i == selected);
}

// Empties the list and resets its height and scroll position. The row pointer is dropped first so
// that nothing keeps pointing at a row about to go.
void RankingDialogController::DestroyRows() {
    rowPlayer = nullptr;
    if (!scrollContent) return;
    engine::GameObject& content = scrollContent->gameObject();
    for (std::size_t i = 0; i < content.ChildCount(); ++i) {
        engine::GameObject* row = content.GetChild(i);
        // Destroyed rows can still be listed as children for a while, so those already marked are
        // skipped, and the others are hidden at once to keep them from showing among new rows.
        if (row->destroyPending()) continue;
        row->SetActive(false);
        world().Destroy(row);
    }
    scrollContent->sizeDelta.y = 0;
    scrollContent->anchoredPosition.y = 0;
}

void RankingDialogController::DoStartDialog() {
    DialogBaseController::DoStartDialog();
    AppManager::currentGamePhase = GamePhase::Ranking;
    DestroyRows();
    if (objConnecting) objConnecting->SetActive(false);
    if (objError) objError->SetActive(false);
    if (AdsManager::Instance) AdsManager::Instance->HideBanner();
}

void RankingDialogController::Draw() {
    DialogBaseController::Draw();
    const bool jp = DataManager::Instance && DataManager::Instance->IsJP();
    if (textTitle) {
        textTitle->text = IsTimeRanking() ? (jp ? "タイム ランキング" : "Time Ranking")
                                          : (jp ? "勝利数 ランキング" : "Wins Ranking");
    }
    const int stored = StoredTab();
    for (int i = 0; i < 2; ++i) {
        TabButton* tab = tabTop100OrMyRankButtons[static_cast<std::size_t>(i)];
        if (!tab) continue;
        // The tab's position in the array is the index it reports back.
        tab->SetCallbackOnClicked([this](int index) { OnTop100OrMyRankSelected(index); }, i);
        tab->DrawItem(i == stored);
    }
}

void RankingDialogController::DoDialogShown() {
    DialogBaseController::DoDialogShown();
    // Also releases the loop in ScrollToMyRank, which holds the position until the dialog is
    // shown.
    isShown = true;
    RequestGetRankList();
}

void RankingDialogController::RequestGetRankList() {
    DataManager* dm = DataManager::Instance;
    const int c = StoredTab();
    // Raised before the early returns, so an answer still on its way is dropped even when no new
    // request follows.
    ++requestSerial_;
    DrawTabs(c);
    DestroyRows();
    listRankRowData.clear();
    if (!dm) return;
    const bool time = IsTimeRanking();
    const bool neverSent = time ? dm->LastSentBestTime < 1.0f : dm->LastSentVsWins <= 0;
    // Around me before any score was sent: there is nothing to be around.
    if (c == 1 && neverSent) return;
    if (objError) objError->SetActive(false);
    if (objConnecting) objConnecting->SetActive(true);
    WebRequestManager* web = AppManager::Instance ? AppManager::Instance->WebRequest : nullptr;
    // No request can be sent, so this takes the same path as a failed answer and shows the error
    // note.
    if (!web) {
        CallbackGetRankList(nullptr);
        return;
    }
    std::weak_ptr<const void> life = gameObject().lifeToken();
    const int serial = ++requestSerial_;
    auto done = [this, life, serial](const WebRequestData* d) {
        // The life token must be tested first: once the dialog is destroyed, reading
        // requestSerial_ through this would be invalid.
        if (!life.expired() && serial == requestSerial_) CallbackGetRankList(d);
    };
    if (time) {
        web->GetRankListTime(dm->UserID, PageLimit, c == 0, done);
    } else {
        web->GetRankListWin(dm->UserID, PageLimit, c == 0, done);
    }
}

void RankingDialogController::CallbackGetRankList(const WebRequestData* data) {
    const std::string me = DataManager::Instance ? DataManager::Instance->UserID : "";
    auto rows = RankRows(data, me);
    if (!rows) {
        if (objError) objError->SetActive(true);
        if (objConnecting) objConnecting->SetActive(false);
        return;
    }
    DestroyRows();
    listRankRowData = std::move(*rows);
    AllocateRankRow();
}

// Creates one row per entry from the top down. With a row height of 60, three entries sit at y =
// 0, -60 and -120, and the content becomes 180 high.
void RankingDialogController::AllocateRankRow() {
    if (objError) objError->SetActive(false);
    if (objConnecting) objConnecting->SetActive(false);
    if (!scrollContent || !rowTemplate) return;
    const std::string me = DataManager::Instance ? DataManager::Instance->UserID : "";
    const bool time = IsTimeRanking();
    float y = 0;
    for (const RankingRowData& entry : listRankRowData) {
        RankingRow* row = rowTemplate(&scrollContent->gameObject());
        if (auto* rt = row->gameObject().GetComponent<engine::RectTransform>())
            rt->anchoredPosition.y = y;
        y -= rowHeight;
        const bool mine = entry.userID == me;
        row->SetVerified(entry.verified);
        row->SetValues(entry.rank, entry.playerName, entry.score, time,
                       mine ? colorMe : colorNormal);
        if (mine) rowPlayer = row;
    }
    scrollContent->sizeDelta.y = -y;
    if (rowPlayer) StartRoutine(ScrollToMyRank(rowPlayer));
}

engine::Routine RankingDialogController::ScrollToMyRank(RankingRow* row) {
    if (rectScrollView) rectScrollView->inertia = false;
    // Taken before the wait, because a tab change during that frame can destroy the row.
    std::weak_ptr<const void> rowLife = row->gameObject().lifeToken();
    co_await engine::NextFrame();
    if (rowLife.expired() || !rectScrollView || !scrollContent) co_return;
    auto* rowRect = row->gameObject().GetComponent<engine::RectTransform>();
    auto* viewRect = rectScrollView->gameObject().GetComponent<engine::RectTransform>();
    if (!rowRect || !viewRect) co_return;
    const float viewH = viewRect->size().y;
    // Leaves five row heights between the top of the player's row and the bottom of the view. With
    // 60-high rows and a 400-high view, the 50th row (y = -2940) gives 2940 - 400 + 300 = 2840.
    // The first row gives -100, raised to 0; the last of 100 gives 5840, cut to 5600, the end of
    // the content.
    float y = -rowRect->anchoredPosition.y - viewH + 5 * rowRect->size().y;
    y = std::min(y, scrollContent->size().y - viewH);
    y = std::max(y, 0.0f);
    // Sets the position at least once and repeats it each frame until the dialog is shown.
    while (true) {
        scrollContent->anchoredPosition.y = y;
        co_await engine::NextFrame();
        if (isShown) break;
    }
    rectScrollView->StopMovement();
    rectScrollView->inertia = true;
}

// Stores the tab before requesting, since RequestGetRankList reads the choice back through
// StoredTab.
void RankingDialogController::OnTop100OrMyRankSelected(int tabIndex) {
    PlaySE(SEID::ButtonRaceSuc);
    DataManager* dm = DataManager::Instance;
    if (dm) {
        const int c = tabIndex != 0 ? 1 : 0;
        if (IsTimeRanking()) {
            dm->SetLastSelectedTimeRanking100orMe(c);
        } else {
            dm->SetLastSelectedWinRanking100orMe(c);
        }
    }
    RequestGetRankList();
}

void RankingDialogController::OnClickClose() {
    PlaySE(SEID::ButtonBack);
    HideDialog();
}
