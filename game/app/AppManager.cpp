/*
 * Runs what outlives a single screen: startup, scene changes behind a black fade, advert setup,
 * the shared dialog and the usage logs. Start() sets off the configuration fetch, the login step
 * and the title scene side by side, and each goes on through its own callbacks and delayed calls.
 * Advert setup waits for both the configuration and the consent form. The active fade canvas
 * doubles as the lock that lets one fade run at a time.
 */
#include "game/app/AppManager.h"

#include "engine/Device.h"
#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/ads/UmpManager.h"
#include "game/app/CommonMessageDialog.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"
#include "game/server/WebRequestManager.h"

// Set by the first Awake() and cleared when that same object is destroyed; users test it for null.
AppManager* AppManager::Instance = nullptr;
GamePhase AppManager::currentGamePhase = GamePhase::Launch;

namespace {
// A full fade takes a third of a second: at 60 frames per second each frame adds 0.05, so about 20
// frames.
constexpr float kFadeSpeed = 3.0f;  // opacity per second of real time
}

void AppManager::Awake() {
    // A second copy, such as one from a scene loaded again, removes itself and returns before it
    // can touch the shared state or reset the game phase.
    if (Instance && Instance != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(&gameObject());
    world().log().SetEnabled(false);
    currentGamePhase = GamePhase::Launch;
    WebConf = gameObject().GetComponent<WebConfig>();
    WebRequest = gameObject().GetComponent<WebRequestManager>();
    UmpMng = gameObject().GetComponent<UmpManager>();
}

void AppManager::OnDestroy() {
    // A duplicate being destroyed must leave the real instance and its scene handler alone.
    if (Instance == this) {
        world().sceneUnloaded().Remove(sceneUnloadedHandler_);
        Instance = nullptr;
    }
}

void AppManager::Start() {
    if (commonMsgDlg) commonMsgDlg->gameObject().SetActive(false);
    // An active canvas means a fade is running, so leaving it on would make every scene change be
    // refused.
    if (fadeCanvas) fadeCanvas->gameObject().SetActive(false);
    // Set before the configuration is asked for, so the end of the form always finds its listener.
    if (UmpMng) UmpMng->callbackConsentFormEnd = [this] { CallbackConsentFormEnd(); };
    LoadWebConfig();
    CreateUserIDorSendLoginLog();
    DoLoadScene();
    SetTargetFrameRateHigh();
}

// ---------------------------------------------------------------- configuration and consent

void AppManager::LoadWebConfig() {
    if (!WebConf) return;
    // A fetch asked for now replaces a pending retry, so title visits never add retry chains.
    world().tweens().Cancel(idTweenRetryWebConfig);
    idTweenRetryWebConfig = 0;
    // A configuration already loaded without error is not fetched again; only the consent and
    // advert steps run.
    if (WebConf->Loaded && !WebConf->Error) {
        CallbackWebConfigLoaded();
        return;
    }
    WebConf->ConnectConfigFile([this] { CallbackWebConfigLoaded(); });
}

// Decides what stands between the configuration and the advert setup. A failed fetch is tried
// again later, a form not loaded yet is waited for, and a consent still required stops here until
// CallbackConsentFormEnd() comes back in. It is reached from several places and must stay
// repeatable.
void AppManager::CallbackWebConfigLoaded() {
    if (WebConf && WebConf->Error) {
        idTweenRetryWebConfig =
            world().tweens().DelayedCall(retryWebConfigDelaySec, [this] { LoadWebConfig(); });
        // The wait doubles after each failure up to five minutes: 100 s is followed by 200, then
        // 300, and stays there.
        retryWebConfigDelaySec = std::min(retryWebConfigDelaySec * 2.0f, 300.0f);
        return;
    }
    // Drops a pending recheck, so a call from elsewhere does not leave two chains running.
    world().tweens().Cancel(idTweenReCallWebConfigLoaded);
    idTweenReCallWebConfigLoaded = 0;
    if (UmpMng && !UmpMng->IsConsentFormLoaded) {
        if (!UmpMng->IsSkipUmp) {
            // At most 20 rechecks, one second apart. The count is not set back, so later calls
            // share the same allowance.
            if (countReCallWebConfigLoaded >= 20) return;
            idTweenReCallWebConfigLoaded =
                world().tweens().DelayedCall(1.0f, [this] { CallbackWebConfigLoaded(); });
            countReCallWebConfigLoaded += 1;
            return;
        }
    } else if (UmpMng && UmpMng->IsConsentStatusRequired()) {
        // Nothing is scheduled here: the form's dismissal starts the next attempt.
        return;
    }
    // Can be reached more than once, as each LoadWebConfig() with a loaded configuration leads
    // here, so the call has to bear repeating.
    if (AdsManager::Instance) AdsManager::Instance->InitializeAdSDKs();
}

void AppManager::CallbackConsentFormEnd() {
    Log("CallbackConsentFormEnd() is called");
    world().tweens().DelayedCall(0.3f, [this] { CallbackWebConfigLoaded(); });
}

// ---------------------------------------------------------------- identity

void AppManager::CreateUserIDorSendLoginLog() {
    // A known player is logged in; a new one asks the server for an ID, and no login log is sent
    // on that path.
    if (DataManager::Instance && !DataManager::Instance->UserID.empty()) {
        SendLoginLog();
        return;
    }
    if (WebRequest)
        WebRequest->GetNewUserID([this](const WebRequestData* d) { CallbackCreateUserID(d); });
}

void AppManager::CallbackCreateUserID(const WebRequestData* data) {
    if (!data) return;
    Log("errcd:" + std::to_string(data->errcd) + " userid:" + data->userid);
    // On an error, or with no data, the stored ID stays empty and the next start asks again.
    if (data->errcd == 0 && DataManager::Instance)
        DataManager::Instance->SetUserIDPW(data->userid, kPlaceholderPassword);
}

void AppManager::SendLoginLog() {
    // At most one login log per run of this object, however often this is called.
    if (isLoginLogSent) return;
    isLoginLogSent = true;
    DataManager* dm = DataManager::Instance;
    if (!dm || dm->UserID.empty()) {
        Log("userID IsNullOrEmpty");
        return;
    }
    // The final level is counted apart from the time attack records: 12 records and a flag of 2
    // give 13.
    int levels = dm->NumOfTimeAttackDataCleared() + (dm->finalLevelFlag == 2 ? 1 : 0);
    if (WebRequest) WebRequest->SendLoginLog(dm->UserID, dm->playCount, dm->coin, levels);
}

// ---------------------------------------------------------------- title

void AppManager::DoLoadScene() {
    // The handler's number is kept so that OnDestroy() can remove it; the handler holds a plain
    // pointer to this object.
    sceneUnloadedHandler_ =
        world().sceneUnloaded().Add([this](engine::Scene& s) { SceneUnloadedCallback(s); });
    // One scene is the normal start. With more open, all but "Base" are switched off and the title
    // waits until they are gone.
    if (world().sceneCount() == 1) {
        LoadTitleScene();
        return;
    }
    for (int i = 0; i < world().sceneCount(); ++i) {
        engine::Scene* s = world().GetSceneAt(i);
        if (s->name() != "Base") DeactivateRootObjects(s);
    }
    StartRoutine(DevelopmentWait());
}

engine::Routine AppManager::DevelopmentWait() {
    // Only watches the count; the extra scenes have to be unloaded from elsewhere.
    while (world().sceneCount() >= 2) {
        Log(".");
        co_await engine::NextFrame();
    }
    co_await engine::WaitSeconds(1.0f);
    if (world().sceneCount() == 1) LoadTitleScene();
}

void AppManager::LoadTitleScene() {
    Log("LoadTitleScene is called");
    world().tweens().DelayedCall(0.3f, [this] {
        Log("cntWaitingWebConfigLoaded:" + std::to_string(cntWaitingWebConfigLoaded));
        // Gives the configuration a little time but does not depend on it: 11 repeats at 0.3 s
        // each, so the title loads after about 3.6 s at the latest.
        if (WebConf && !WebConf->Loaded && cntWaitingWebConfigLoaded <= 10) {
            cntWaitingWebConfigLoaded += 1;
            LoadTitleScene();
            return;
        }
        LoadScene("TitleScene", true);
        currentGamePhase = GamePhase::BeforeTitle;
    });
}

void AppManager::SceneUnloadedCallback(engine::Scene& scene) {
    Log("SceneUnloadedCallback:" + scene.name());
    StartRoutine(MemoryCleanup());
}

engine::Routine AppManager::MemoryCleanup() {
    // Nothing is cached between screens yet; the pacing matches a clean-up that would be.
    co_await engine::NextFrame();
    co_await engine::WaitSeconds(0.1f);
}

// ---------------------------------------------------------------- scene changes

bool AppManager::IsFading() const {
    // Read from the canvas itself, so there is no second flag to keep in step.
    return fadeCanvas && fadeCanvas->gameObject().activeSelf();
}

void AppManager::DeactivateRootObjects(engine::Scene* scene) {
    if (!scene) return;
    for (engine::GameObject* go : scene->GetRootGameObjects()) go->SetActive(false);
}

void AppManager::DeactivateRootObjects(const std::string& sceneName) {
    DeactivateRootObjects(world().GetSceneByName(sceneName));
}

// Callers check fadeCanvas first. Switching the canvas on here, before the routine starts, makes
// IsFading() true at once, so a second request in the same frame is refused.
void AppManager::ActivateFade(bool withLoading, bool showInsteMsg) {
    fadeCanvas->alpha = 0;
    fadeCanvas->gameObject().SetActive(true);
    if (objLoading) objLoading->SetActive(withLoading);
    if (textInsteMsg) textInsteMsg->gameObject().SetActive(showInsteMsg);
    if (btnInsteCanvas) btnInsteCanvas->interactable = false;
}

engine::Routine AppManager::FadeToBlack() {
    while (fadeCanvas->alpha < 1.0f) {
        // Real time, so a paused or slowed game still fades. The step can overshoot, hence the
        // exact value after the loop.
        fadeCanvas->alpha += kFadeSpeed * world().time().unscaledDeltaTime;
        co_await engine::NextFrame();
    }
    fadeCanvas->alpha = 1.0f;
}

engine::Routine AppManager::FadeFromBlack() {
    while (fadeCanvas->alpha > 0.0f) {
        fadeCanvas->alpha -= kFadeSpeed * world().time().unscaledDeltaTime;
        co_await engine::NextFrame();
    }
    fadeCanvas->alpha = 0.0f;
    // Frees the lock: from here IsFading() is false and the next scene change is accepted.
    fadeCanvas->gameObject().SetActive(false);
}

void AppManager::LoadScene(const std::string& scenename, bool withLoading) {
    // A request during a fade is dropped, not queued.
    if (!fadeCanvas || IsFading()) return;
    ActivateFade(withLoading, false);
    StartRoutine(FadeLoad(scenename));
}

// The name is taken by value because the routine goes on after the caller's string may be gone.
// The old scene is switched off only once the screen is black, and the new one gets a frame before
// the black lifts.
engine::Routine AppManager::FadeLoad(std::string scenename) {
    co_await FadeToBlack();
    DeactivateRootObjects(world().GetActiveScene());
    co_await engine::NextFrame();
    world().LoadScene(scenename);
    co_await engine::NextFrame();
    co_await FadeFromBlack();
}

// Shares the fade lock with LoadScene() but shows the waiting message in place of the loading
// sign.
void AppManager::LoadSceneWithInterstitialAd(const std::string& scenename) {
    if (!fadeCanvas || IsFading()) return;
    if (AdsManager::Instance) AdsManager::Instance->HideBanner();
    ActivateFade(false, true);
    if (textInsteMsg)
        textInsteMsg->text = WebConf ? WebConf->GetInsteWatingMessage() : std::string();
    StartRoutine(FadeLoadWithInste(scenename));
}

engine::Routine AppManager::FadeLoadWithInste(std::string scenename) {
    co_await FadeToBlack();
    DeactivateRootObjects(world().GetActiveScene());
    co_await engine::NextFrame();
    co_await engine::WaitRealtime(1.5f);
    // Raised before the advert is shown; an advert that reports its end at once would otherwise be
    // overwritten and the wait would not finish.
    isWaitingInsteAdsEnd = true;
    std::weak_ptr<const void> life = gameObject().lifeToken();
    if (AdsManager::Instance)
        AdsManager::Instance->ShowInste([this, life] {
            // The advert may report after this object is gone, so the weak token is tested before
            // the member is touched.
            if (!life.expired()) isWaitingInsteAdsEnd = false;
        });
    co_await engine::WaitRealtime(0.5f);
    // The canvas can be tapped only half a second after the request. OnClickInsteCanvas() clears
    // the same flag, which is the way on when no advert reports back or there is no AdsManager.
    if (btnInsteCanvas) btnInsteCanvas->interactable = true;
    while (isWaitingInsteAdsEnd) co_await engine::NextFrame();
    if (textInsteMsg) textInsteMsg->text.clear();
    world().LoadScene(scenename);
    co_await engine::NextFrame();
    co_await FadeFromBlack();
}

void AppManager::OnClickInsteCanvas() {
    isWaitingInsteAdsEnd = false;
}

// Runs the callback while the screen is fully black, so what it changes is not seen. During
// another fade the call is ignored and the callback does not run.
void AppManager::FadeInAction(std::function<void()> callback) {
    if (!fadeCanvas || IsFading()) return;
    if (objLoading) objLoading->SetActive(false);
    fadeCanvas->gameObject().SetActive(true);
    StartRoutine(FadeAction(std::move(callback)));
}

engine::Routine AppManager::FadeAction(std::function<void()> callback) {
    co_await FadeToBlack();
    // An empty callback is allowed and gives a plain fade out and in.
    if (callback) callback();
    co_await FadeFromBlack();
}

// ---------------------------------------------------------------- frame rate

void AppManager::SetTargetFrameRate(int fps) {
    world().SetTargetFrameRate(fps);
}
void AppManager::SetTargetFrameRateHigh() {
    Log("SetTargetFrameRate(60)");
    SetTargetFrameRate(60);
}
void AppManager::SetTargetFrameRateLow() {
    Log("SetTargetFrameRate(30)");
    SetTargetFrameRate(30);
}
void AppManager::SetTargetFrameRateVeryLow() {
    Log("SetTargetFrameRate(15)");
    SetTargetFrameRate(15);
}

// ---------------------------------------------------------------- message dialog

void AppManager::ShowCommonMessageDialog(const std::string& msg, const std::string& button1,
                                         bool isStrong1, std::function<void()> callback1,
                                         const std::string& title, const std::string& button2,
                                         bool isStrong2, std::function<void()> callback2) {
    // Without a dialog the call does nothing, and neither callback runs.
    if (!commonMsgDlg) return;
    // Start() left the dialog switched off, so it is turned on before it is filled.
    commonMsgDlg->gameObject().SetActive(true);
    commonMsgDlg->ShowDialog(msg, button1, isStrong1, std::move(callback1), title, button2,
                             isStrong2, std::move(callback2));
}

void AppManager::ShowCommonMessageDialog(const std::string& msg) {
    ShowCommonMessageDialog(msg, "OK", false, nullptr, "", "", false, nullptr);
}

void AppManager::HideCommonMessageDialogForced() {
    if (commonMsgDlg) commonMsgDlg->HideDialogForced();
}

// ---------------------------------------------------------------- services

void AppManager::ShowStoreReview() {
    Log("ShowStoreReview ()");
    // A desktop build has no in-app review service; the request fails as the platform's would.
    Log("requestFlowOperation.Error");
}

std::string AppManager::GetPathForSaveShareImage() const {
    // The name is fixed, so each shared picture takes the place of the one before.
    return world().device().temporaryCachePath() + "/Zipfoot_SS.jpg";
}

void AppManager::RedrawTagged(const char* tag) {
    // The buttons are found by tag at the moment of the call, so a screen without one is simply
    // skipped.
    if (engine::GameObject* go = world().FindWithTag(tag)) go->BroadcastMessage("DrawWithAnime");
}
void AppManager::DrawCoinsWithAnime() {
    RedrawTagged("CoinButton");
}
void AppManager::DrawDrinksWithAnime() {
    RedrawTagged("DrinkButton");
}
void AppManager::DrawGoSupportWithAnime() {
    RedrawTagged("GoSupportButton");
}

std::string AppManager::LocalTicksText() const {
    return std::to_string(world().clock().LocalNowTicks());
}

void AppManager::SendCoinLogCharBuy(int charN, int amount) {
    DataManager* dm = DataManager::Instance;
    // Logs are tied to a player, so nothing is sent until the server has given an ID.
    if (!dm || dm->UserID.empty() || !WebRequest) return;
    WebRequest->SendCoinLog(dm->UserID, charN, LocalTicksText(), amount);
}

void AppManager::SendCoinLogGoSupportBuy(int n, int amount) {
    DataManager* dm = DataManager::Instance;
    if (!dm || dm->UserID.empty() || !WebRequest) return;
    // Uses the same log as SendCoinLogCharBuy(), shifted by 100 to keep the numbers apart: n = 3
    // is sent as 103. Numbers sent by that method must stay below the shifted range.
    WebRequest->SendCoinLog(dm->UserID, n + 100, LocalTicksText(), amount);
}

void AppManager::SendDrinkLog(int amount) {
    DataManager* dm = DataManager::Instance;
    if (!dm || dm->UserID.empty() || !WebRequest) return;
    WebRequest->SendDrinkLog(dm->UserID, LocalTicksText(), amount);
}

bool AppManager::IsIPad() const {
    // Looks for the word anywhere in the model text, so a name with a number after it also
    // matches.
    return world().device().deviceModel().find("iPad") != std::string::npos;
}
