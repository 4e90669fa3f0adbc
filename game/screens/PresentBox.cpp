// The present box: the server may hold one present (coins and drinks with a message) for the
// player, or one of the two commands that raise and lower the cheat flag. The waiting present is
// kept in memory only, so a present not taken before the app ends is offered again next time. A
// present that was taken is remembered by its number, so one whose acknowledgement was lost is
// acknowledged again rather than granted twice.
#include "engine/World.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/server/WebRequestManager.h"

void AppManager::CheckPBox() {
    DataManager* dm = DataManager::Instance;
    if (!dm || dm->UserID.empty()) {
        IsPBoxOn = false;
        return;
    }
    if (IsPBoxOn || !WebRequest) return;
    std::weak_ptr<const void> life = gameObject().lifeToken();
    WebRequest->CheckPBox(dm->UserID, [this, life](const WebRequestData* d) {
        if (life.expired() || !d || d->errcd != 0 || d->seq == 0) return;
        DataManager* profile = DataManager::Instance;
        if (d->msg == "cheat") {
            if (profile) profile->SetFlagCheatAndSave(true);
            seqPBox = d->seq;
            ReceivePBox();
        } else if (d->msg == "CancelCheat") {
            seqPBox = d->seq;
            ReceivePBox();
            if (profile) profile->SetFlagCheatCancelAndSave();
        } else if (profile && d->seq == profile->GetReceivedPresentSeq()) {
            // Granted already; only the acknowledgement was lost. Send it again.
            seqPBox = d->seq;
            ReceivePBox();
        } else {
            IsPBoxOn = true;
            seqPBox = d->seq;
            CoinsPBox = d->coin;
            DrinksPBox = d->drink;
            MsgPBox = d->msg;
        }
    });
}

void AppManager::ReceivePBox() {
    if (WebRequest) WebRequest->ReceiveP(seqPBox);
    IsPBoxOn = false;
    CoinsPBox = 0;
    DrinksPBox = 0;
    seqPBox = 0;
    MsgPBox.clear();
}
