/*
 * Writes the player's coin, drink and go-support counts from DataManager into text elements, once
 * at Start and again whenever a DrawWithAnime message arrives.
 */
#include "game/screens/CurrencyButtons.h"

#include "engine/ui/Ui.h"
#include "game/app/TextFormat.h"
#include "game/profile/DataManager.h"
#include "game/screens/PopAnimation.h"

void CurrencyCounter::Awake() {
    // The application manager asks every tagged counter by this message.
    OnMessage("DrawWithAnime", [this] { DrawWithAnime(); });
}

void CurrencyCounter::Start() {
    DrawCount();
}

void CurrencyCounter::DrawWithAnime() {
    DrawCount();
    if (engine::Text* t = CountText())
        if (auto* pop = t->gameObject().GetComponent<PopAnimation>()) pop->Replay();
}

void CoinButton::DrawCount() {
    // Without a text or a DataManager the draw is skipped and the old text stays.
    if (textCoins && DataManager::Instance)
        textCoins->text = FormatGrouped(DataManager::Instance->coin);
}

void DrinkButton::DrawCount() {
    // Unlike coins, this count is printed without digit grouping.
    if (textDrinks && DataManager::Instance)
        textDrinks->text = std::to_string(DataManager::Instance->drink);
}

void GoSupportButton::DrawCount() {
    if (textGoSupports && DataManager::Instance)
        textGoSupports->text = std::to_string(DataManager::Instance->goSupports);
}
