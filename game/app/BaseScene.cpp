/*
 * Registers the scene that builds the long-lived managers in a fixed order, then the dialog,
 * splash and fade layers, and hands the pieces to AppManager through its public fields. Player
 * data comes first, then sound and adverts, then one object that carries AppManager beside its
 * configuration, request and consent components. The dialog and fade canvases hang under that
 * object, while the splash stays outside it.
 */
#include "game/app/BaseScene.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/ads/UmpManager.h"
#include "game/app/AppManager.h"
#include "game/app/Blinking.h"
#include "game/app/CommonMessageDialog.h"
#include "game/app/GameSettings.h"
#include "game/app/Localizers.h"
#include "game/app/SoundManager.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"
#include "game/server/WebRequestManager.h"

using namespace engine;

// The builder keeps its own copy of the settings, so it can run after the caller's object is gone.
void RegisterBaseScene(World& world, const GameSettings& settings) {
    world.RegisterScene("Base", [settings](World& w, Scene&) {
        // The profile first: it loads at creation, before any manager starts.
        GameObject* data = w.CreateObject("DataManager");
        data->AddComponent<DataManager>();

        SoundManager::Create(w);

        GameObject* ads = w.CreateObject("AdsManager");
        AdsManager::Create(ads, settings);

        GameObject* app = w.CreateObject("AppManager");
        // Each companion is configured as soon as it is added and before AppManager joins the
        // object, so AppManager finds them already set up.
        app->AddComponent<WebConfig>()->Configure(settings);
        app->AddComponent<WebRequestManager>()->Configure(settings);
        app->AddComponent<UmpManager>()->Configure(settings);
        auto* am = app->AddComponent<AppManager>();

        // The message dialog and the fade layer sit above every screen.
        GameObject* dlgCanvas = ui_style::MakeCanvas(w, "CommonMessageCanvas", 900);
        dlgCanvas->SetParent(app);
        am->commonMsgDlg = CommonMessageDialog::Build(w, dlgCanvas);

        // From the very first frame until the title takes over, the player sees the game's
        // name, not a dark window. It belongs to this scene, so the title's load removes it.
        GameObject* splash = ui_style::MakeCanvas(w, "SplashCanvas", 1100, false);
        GameObject* sky = w.CreateObject("Sky", splash);
        sky->AddComponent<RectTransform>()->Stretch();
        sky->AddComponent<Image>()->color = ui_style::kSky;
        Text* name = ui_style::MakeText(w, splash, "Logo", "ZIPFOOT", 120, {0.5f, 0.5f}, {0, 40},
                                        {1000, 150}, ui_style::kPaper, true);
        name->shadowColor = Color{0.1f, 0.2f, 0.45f, 0.8f};
        Text* wait = ui_style::MakeText(w, splash, "Loading", "", 32, {0.5f, 0.5f}, {0, -90},
                                        {600, 50}, ui_style::kPaper, true);
        LocalizeText(wait, "読み込み中…", "Loading…");
        // Blinking destroys itself in Start when its object has no CanvasGroup, so the group is
        // added too. With toAlpha at 0.25 the text dims but never vanishes.
        wait->gameObject().AddComponent<CanvasGroup>();
        wait->gameObject().AddComponent<Blinking>()->toAlpha = 0.25f;

        GameObject* fade = ui_style::MakeCanvas(w, "FadeCanvas", 1000);
        fade->SetParent(app);
        am->fadeCanvas = fade->AddComponent<CanvasGroup>();
        GameObject* black = w.CreateObject("Black", fade);
        black->AddComponent<RectTransform>()->Stretch();
        black->AddComponent<Image>()->color = Color::Black();
        // The black image fills the fade canvas and doubles as a button, so a tap anywhere on it
        // reaches AppManager.
        am->btnInsteCanvas = black->AddComponent<Button>();
        am->btnInsteCanvas->onClick.Add([am] { am->OnClickInsteCanvas(); });

        Text* loading = ui_style::MakeText(w, fade, "Loading", "Loading...", 30, {1, 0}, {-150, 50},
                                           {260, 50}, Color{0.9f, 0.9f, 0.9f, 1});
        am->objLoading = &loading->gameObject();
        am->textInsteMsg = ui_style::MakeText(w, fade, "InsteMessage", "", 30, {0.5f, 0.5f}, {0, 0},
                                              {1000, 120}, Color{0.95f, 0.95f, 0.95f, 1});
    });
}
