#pragma once
// The race scene's level select reached as a player does, from a settled title, with the
// tutorial and final-level progress a test asks for.
#include <string>

#include "engine/ui/Ui.h"
#include "game/ads/MyAdVideoManager.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "game/race/GameController.h"
#include "support/TestApp.h"

namespace testing_support {

// Runs frames (with real time between them, for live services) until the predicate holds.
template <class P>
bool Await(TestApp& app, bool live, P pred, double seconds) {
    return live ? app.PumpUntil(pred, seconds) : app.RunUntil(pred, seconds);
}

inline bool SettledOn(TestApp& app, const char* scene) {
    return app.world.GetActiveScene()->name() == scene && !AppManager::Instance->IsFading();
}

// From wherever the app is to the title, then into the level select; its controller, or null.
// It returns as soon as the race scene is loaded, while it still fades in, so that a test sees
// what the scene does from its first frames.
inline GameController* EnterLevelSelect(TestApp& app, int tutorialMode = 4, int finalLevelFlag = 0,
                                        bool live = false) {
    if (app.world.GetActiveScene()->name() == "GameScene") {
        AppManager::Instance->LoadScene("TitleScene");
        if (!Await(
                app, live, [&] { return SettledOn(app, "TitleScene"); }, 5))
            return nullptr;
    }
    if (!Await(
            app, live, [&] { return SettledOn(app, "TitleScene"); }, 10))
        return nullptr;
    DataManager::Instance->tutorialMode = tutorialMode;
    DataManager::Instance->finalLevelFlag = finalLevelFlag;
    AppManager::Instance->LoadScene("GameScene", true);
    if (!Await(
            app, live, [&] { return app.world.GetActiveScene()->name() == "GameScene"; }, 5))
        return nullptr;
    return app.world.FindObjectOfType<GameController>();
}

// Whether the level select's house video area is on screen.
inline bool HouseVideoShown(const GameController* gc) {
    return gc && gc->myAdMng && gc->myAdMng->rectTfVideoArea->gameObject().activeInHierarchy();
}

}  // namespace testing_support
