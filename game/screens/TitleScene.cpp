#include "game/screens/TitleScene.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"
#include "game/screens/TitleHub.h"
#include "game/training/LevelUpController.h"

using namespace engine;

void TitleController::Start() {
    ControllerBase::Start();
    AppManager::currentGamePhase = GamePhase::Title;
    world().SetTimeScale(1);
    if (DataManager::Instance) DataManager::Instance->CheckTrainingStartTime();
}

void RegisterTitleScene(World& world) {
    world.RegisterScene("TitleScene", [](World& w, Scene&) {
        GameObject* canvas = ui_style::MakeCanvas(w, "TitleCanvas", 0);
        canvas->AddComponent<TitleController>();
        GameObject* sky = w.CreateObject("Sky", canvas);
        sky->AddComponent<RectTransform>()->Stretch();
        sky->AddComponent<Image>()->color = ui_style::kSky;
        Image* track = ui_style::MakePanel(w, canvas, "Track", {0.5f, 0}, {0, 110}, {1400, 220},
                                           ui_style::kTrack, 0);
        for (int i = 1; i < 4; ++i)
            ui_style::MakePanel(w, &track->gameObject(), "Lane" + std::to_string(i), {0.5f, 0},
                                {0, 55.0f * i}, {1400, 4}, Color{1, 1, 1, 0.8f}, 0);
        Text* logo = ui_style::MakeText(w, canvas, "Logo", "ZIPFOOT", 120, {0.5f, 1}, {0, -150},
                                        {1000, 150}, ui_style::kPaper, true);
        logo->shadowColor = Color{0.1f, 0.2f, 0.45f, 0.8f};
        Text* jp = ui_style::MakeText(w, canvas, "LineJP",
                                      "左右交互にタップして100メートルを駆け抜けよう！", 36,
                                      {0.5f, 1}, {0, -290}, {1100, 60}, ui_style::kInk, true);
        jp->shadowColor = Color{1, 1, 1, 0.6f};
        Text* en = ui_style::MakeText(w, canvas, "LineEN",
                                      "Tap left and right in turn to sprint 100 metres!", 30,
                                      {0.5f, 1}, {0, -350}, {1100, 50}, ui_style::kInk);
        en->shadowColor = Color{1, 1, 1, 0.6f};
        TitleHub::Build(w, canvas);
        BuildLevelUpDialog(w, canvas, {0, 0}, {170, 70});
    });
}
