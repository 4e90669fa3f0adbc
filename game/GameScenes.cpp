/*
 * Hands the world to the registration function of every scene group, passing settings only where
 * needed: whole to the base scene, the room server to the online scenes, the store address to the
 * settings scene.
 */
#include "game/GameScenes.h"

#include "game/app/BaseScene.h"
#include "game/app/GameSettings.h"
#include "game/characters/SelectScene.h"
#include "game/online/OnlineScenes.h"
#include "game/race/GameScene.h"
#include "game/screens/SettingsController.h"
#include "game/screens/TitleScene.h"
#include "game/training/TrainingController.h"

void RegisterGameScenes(engine::World& w, const GameSettings& settings) {
    RegisterBaseScene(w, settings);
    RegisterTitleScene(w);
    RegisterGameScene(w);
    RegisterTrainingScene(w);
    RegisterSelectScene(w);
    RegisterOnlineScenes(w, settings.roomServer);
    RegisterSettingsScene(w, settings.storeUrl);
}
