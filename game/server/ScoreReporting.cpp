/*
 * Decides at each trigger whether the best time or the win count has to go to the server. An
 * improved value is first stored as the last sent one and then posted from there, and a successful
 * reply sets its confirmed flag. An unchanged value is skipped only when that flag is set.
 */
#include "game/server/ScoreReporting.h"

#include <memory>

#include "engine/World.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/server/ReplayUpload.h"
#include "game/server/WebRequestManager.h"

void ScoreReporting::ReportTime() {
    WebRequestManager* WebRequest = app_.WebRequest;
    DataManager* dm = DataManager::Instance;
    if (!dm || dm->UserID.empty() || !WebRequest) return;
    float b = dm->bestTime;
    // A last sent time below one second counts as none sent; a best time that is zero, negative or
    // NaN then stops here.
    if (dm->LastSentBestTime < 1.0f) {
        if (!(b > 0)) return;
        dm->SetLastSentBestTime(b);
    } else if (dm->LastSentBestTime > b) {
        // Lower is better: with 25.0 sent and 24.5 now, 24.5 is sent.
        dm->SetLastSentBestTime(b);
    } else if (dm->LastSentBestTimeFlag) {
        return;
    }
    // The reply may come after dm's object is gone, so the token is tested before dm is used.
    std::weak_ptr<const void> life = dm->gameObject().lifeToken();
    WebRequest->SendScoreTime(
        dm->UserID, dm->LastSentBestTime, [dm, life, WebRequest](const WebRequestData* d) {
            if (life.expired() || !d || d->errcd != 0) return;
            dm->SetLastSentBestTimeFlagOK();
            UploadBestTimeReplay(*WebRequest, dm->UserID, dm->LastSentBestTime);
        });
}

void ScoreReporting::ReportWins() {
    WebRequestManager* WebRequest = app_.WebRequest;
    DataManager* dm = DataManager::Instance;
    if (!dm || dm->UserID.empty() || !WebRequest) return;
    int w = dm->GetNetVSWinCount();
    if (dm->LastSentVsWins <= 0) {
        if (w <= 0) return;
        dm->SetLastSentVsWins(w);
    } else if (dm->LastSentVsWins < w) {
        dm->SetLastSentVsWins(w);
    } else if (dm->LastSentVsWinsFlag) {
        return;
    }
    std::weak_ptr<const void> life = dm->gameObject().lifeToken();
    WebRequest->SendScoreWin(dm->UserID, dm->LastSentVsWins, [dm, life](const WebRequestData* d) {
        if (!life.expired() && d && d->errcd == 0) dm->SetLastSentVsWinsFlagOK();
    });
}

void AppManager::ReportScoreTimeToGameService() {
    scoreReporting.ReportTime();
}
void AppManager::ReportScoreWinsToGameService() {
    scoreReporting.ReportWins();
}
