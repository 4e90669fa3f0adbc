/*
 * Mirrors AppManager's waiting-present flag onto the button and its images, and hands the present
 * out on a tap. The tap records the present's number, grants it, asks for the message dialog and
 * last calls ReceivePBox, which clears the fields read before.
 */
#include "game/screens/PBoxButton.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/SoundManager.h"
#include "game/profile/DataManager.h"
#include "game/screens/CurrencyButtons.h"

void PBoxButton::Start() {
    Refresh();
}

void PBoxButton::Update() {
    etime += world().time().deltaTime;
    if (etime > 1.0f) {
        etime = 0;
        Refresh();
    }
}

void PBoxButton::Refresh() {
    const bool on = AppManager::Instance && AppManager::Instance->IsPBoxOn;
    // prevOn starts true, so a first check without a present still switches the images off.
    if (on == prevOn) return;
    prevOn = on;
    for (engine::Graphic* g : images)
        if (g) g->SetEnabled(on);
    if (buttonPBox) buttonPBox->interactable = on;
}

void PBoxButton::OnClickPBox() {
    AppManager* am = AppManager::Instance;
    DataManager* dm = DataManager::Instance;
    if (SoundManager::Instance) SoundManager::Instance->PlaySE(SEID::ButtonOn);
    if (!am || !dm || !am->IsPBoxOn) return;
    // Copied because ReceivePBox zeroes the amounts, while the dialog's callback needs them later.
    const int coins = am->CoinsPBox;
    const int drinks = am->DrinksPBox;
    // Remembered before the grant, which flushes both together.
    dm->SetReceivedPresentSeq(am->seqPBox);
    if (coins > 0) dm->AddCoin(coins);
    if (drinks > 0) dm->AddDrink(drinks);
    if (coins > 0 || drinks > 0) {
        CoinButton* coin = coinButton;
        DrinkButton* drink = drinkButton;
        // The dialog may close after this button is gone; the token then ends the callback before
        // it touches the counters.
        std::weak_ptr<const void> life = gameObject().lifeToken();
        am->ShowCommonMessageDialog(am->MsgPBox, "OK", false, [=] {
            if (life.expired()) return;
            if (coins > 0 && coin) coin->DrawCoinsWithAnime();
            if (drinks > 0 && drink) drink->DrawDrinkssWithAnime();
        });
    }
    am->ReceivePBox();
}
