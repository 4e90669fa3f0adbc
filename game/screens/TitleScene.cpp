/*
 * Registers the title screen's scene and fills it when the world builds it. The canvas with its
 * TitleController comes first, because the 3D stage, the hub panels, the daily bonus dialog and
 * the level-up dialog are then handed to that controller or call back into it. The stage supplies
 * the spawn point, and two function hooks let the controller create a runner and dress it.
 * Registering this scene registers the ranking dialog's scene as well.
 */
#include "game/screens/TitleScene.h"

#include "engine/World.h"
#include "engine/render3d/Camera.h"
#include "engine/render3d/MeshRenderer.h"
#include "engine/ui/Ui.h"
#include "game/app/UiStyle.h"
#include "game/characters/CharacterAppearance.h"
#include "game/race/RunnerFigure.h"
#include "game/screens/DailyBonusDialog.h"
#include "game/screens/TitleController.h"
#include "game/screens/TitleHub.h"
#include "game/server/RankingDialogController.h"
#include "game/training/LevelUpController.h"

using namespace engine;

namespace {

// The ground, a running track crossing behind, and the round stage the runner stands on.
void BuildStage(World& w, TitleController* tc) {
    auto ground = std::make_shared<Mesh>();
    mesh::AddPlane(*ground, {0, 0, 20}, {120, 80}, ui_style::kGrass, 6, 4);
    GameObject* g = w.CreateObject("TitleGround");
    auto* gr = g->AddComponent<MeshRenderer>();
    gr->mesh = ground;
    gr->layer = SortLayer::Ground;

    auto track = std::make_shared<Mesh>();
    // Lifted by 0.01, with the lane lines at 0.02, so that the flat surfaces never share a plane
    // with the ground or with each other.
    mesh::AddPlane(*track, {0, 0.01f, 9}, {120, 6}, ui_style::kTrack, 12, 1);
    // Lines at z = 6.1, 7.55, 9, 10.45 and 11.9, just inside a track 6 deep centred on z = 9.
    for (int i = 0; i < 5; ++i)
        mesh::AddPlane(*track, {0, 0.02f, 6.1f + i * 1.45f}, {120, 0.08f}, Color::White(), 12, 1);
    GameObject* t = w.CreateObject("TitleTrack");
    auto* tr = t->AddComponent<MeshRenderer>();
    tr->mesh = track;
    tr->layer = SortLayer::Surface;

    auto stage = std::make_shared<Mesh>();
    mesh::AddCylinder(*stage, Placement{{0, 0, 0}, {}}, 1.25f, 1.2f, 0.12f, 28,
                      Color{0.96f, 0.96f, 0.98f, 1});
    mesh::AddCylinder(*stage, Placement{{0, 0.12f, 0}, {}}, 1.05f, 1.0f, 0.12f, 28,
                      ui_style::kStrong);
    GameObject* s = w.CreateObject("TitleStage");
    s->AddComponent<MeshRenderer>()->mesh = stage;

    // The two discs are 0.12 high each, so the stage's top is at 0.24; change this height together
    // with them or the runner floats or sinks.
    GameObject* spawn = w.CreateObject("PlayerSpawnPoint");
    spawn->transform().localPosition = {0, 0.24f, 0};
    tc->playerSpawnPoint = &spawn->transform();

    GameObject* cam = w.CreateObject("TitleCamera");
    // Position and target share x = -0.9, so the view runs straight back and the runner at x = 0
    // stands beside the middle.
    cam->transform().localPosition = {-0.9f, 2.6f, -7.4f};
    cam->transform().LookAt({-0.9f, 1.95f, 0});
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 40;
    // Same colour as the ground mesh, so its far edge does not show.
    camera->belowHorizon = ui_style::kGrass;

    GameObject* sun = w.CreateObject("Sun");
    sun->transform().localRotation = Quat::LookRotation(Vec3{0.35f, -0.75f, 0.55f});
    sun->AddComponent<Light>()->intensity = 0.65f;
}

}  // namespace

void RegisterTitleScene(World& world) {
    RegisterRankingDialogScene(world);
    world.RegisterScene("TitleScene", [](World& w, Scene&) {
        GameObject* canvas = ui_style::MakeCanvas(w, "TitleCanvas", 0);
        auto* tc = canvas->AddComponent<TitleController>();
        tc->graphicRaycaster = canvas->GetComponent<GraphicRaycaster>();
        BuildStage(w, tc);
        BuildTitleHub(w, canvas, tc);
        tc->dailyBonusDialog = BuildDailyBonusDialog(w, canvas);
        // Looked up after BuildTitleHub has filled the canvas; without the panel the level-up
        // dialog gets the canvas in its place.
        GameObject* all = canvas->FindChild("PanelTitleAll");
        LevelUpController* levelUp =
            BuildLevelUpDialog(w, canvas, all ? all : canvas, {1, 0}, {-320, 330});
        levelUp->onLevelUp = [tc] { tc->PlayLevelUpAnim(); };
        if (levelUp->buttonStatusUp)
            levelUp->buttonStatusUp->onClick.Add([tc] { tc->HideTutorialArrowForLvup(); });
        tc->applyAppearance = [](GameObject* runner, int character) {
            appearance::SetCharacterColorAndTexture(*runner, character);
        };
        // Holds the world by reference, so the hook must not be called after the world is gone.
        // Model 3 gives an object named "Character3".
        tc->characterTemplate = [&w](int model) {
            return &RunnerFigure::Create(w, model, "Character" + std::to_string(model))
                        ->gameObject();
        };
        // The menu and the status fade out while the ranking dialog is over them.
        if (GameObject* menu = canvas->FindChild("PanelTitleAll"))
            tc->canvGpsHideAtUIOverlay.push_back(menu->AddComponent<CanvasGroup>());
    });
}
