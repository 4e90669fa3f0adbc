#pragma once
// The one long-lived object that starts the app and moves it from screen to screen: start-up
// (configuration with growing retries, consent, identity or login record, the title), scene
// changes under a fade, the shared message dialog and a few app-wide services.
#include <functional>
#include <set>
#include <string>

#include "engine/Behaviour.h"
#include "game/app/GamePhase.h"
#include "game/screens/GiftRewards.h"
#include "game/server/ScoreReporting.h"

namespace engine {
class CanvasGroup;
class Text;
class Button;
class Scene;
}  // namespace engine

class CommonMessageDialog;
class WebConfig;
class WebRequestManager;
class UmpManager;
struct WebRequestData;

class AppManager : public engine::Behaviour {
  public:
    static AppManager* Instance;
    static GamePhase currentGamePhase;

    // Scene values.
    CommonMessageDialog* commonMsgDlg = nullptr;
    engine::CanvasGroup* fadeCanvas = nullptr;  // its object's active flag is the fade layer's
    engine::GameObject* objLoading = nullptr;
    engine::Text* textInsteMsg = nullptr;
    engine::Button* btnInsteCanvas = nullptr;

    // Companion components on the same object.
    WebConfig* WebConf = nullptr;
    WebRequestManager* WebRequest = nullptr;
    UmpManager* UmpMng = nullptr;

    bool isLoginLogSent = false;
    int cntWaitingWebConfigLoaded = 0;
    float retryWebConfigDelaySec = 3.0f;
    int idTweenReCallWebConfigLoaded = 0;
    int idTweenRetryWebConfig = 0;  // the pending configuration retry, if any
    int countReCallWebConfigLoaded = 0;
    bool isWaitingInsteAdsEnd = false;
    int iRewardIntervalCounter = 99;
    bool IsPBoxOn = false;
    int CoinsPBox = 0;
    int DrinksPBox = 0;
    std::string MsgPBox;
    int seqPBox = 0;
    std::function<void()> callbackHideMyAd;

    // The text stored with a new identity; nothing reads it.
    static constexpr const char* kPlaceholderPassword = "zipfoot";

    // Start-up and configuration.
    void LoadWebConfig();
    void CallbackWebConfigLoaded();
    void CallbackConsentFormEnd();
    void CreateUserIDorSendLoginLog();
    void CallbackCreateUserID(const WebRequestData* data);
    void SendLoginLog();
    void DoLoadScene();
    void LoadTitleScene();

    // Scene changes.
    void LoadScene(const std::string& scenename, bool withLoading = false);
    void LoadSceneWithInterstitialAd(const std::string& scenename);
    void OnClickInsteCanvas();
    void FadeInAction(std::function<void()> callback);
    bool IsFading() const;

    // Frame rate.
    void SetTargetFrameRate(int fps);
    void SetTargetFrameRateHigh();
    void SetTargetFrameRateLow();
    void SetTargetFrameRateVeryLow();

    // Message dialog.
    void ShowCommonMessageDialog(const std::string& msg, const std::string& button1, bool isStrong1,
                                 std::function<void()> callback1 = nullptr,
                                 const std::string& title = "", const std::string& button2 = "",
                                 bool isStrong2 = false, std::function<void()> callback2 = nullptr);
    void ShowCommonMessageDialog(const std::string& msg);
    void HideCommonMessageDialogForced();

    // App-wide services.
    void ShowStoreReview();
    std::string GetPathForSaveShareImage() const;
    // Downloads a house advert video into the cache (game/ads/MyAdVideoManager): a routine of
    // this object, so that a download outlives the screen that asked for it.
    engine::Routine DownloadAndSaveCacheMyAdVideoWebRequest(std::string url, std::string savePath);
    void DrawCoinsWithAnime();
    void DrawDrinksWithAnime();
    void DrawGoSupportWithAnime();
    void SendCoinLogCharBuy(int charN, int amount);
    void SendCoinLogGoSupportBuy(int n, int amount);
    void SendDrinkLog(int amount);
    bool IsIPad() const;

    // Gift rewards at race results and in training, by giftRewards (game/screens/GiftRewards).
    GiftRewards giftRewards{*this};
    bool IsHitGiftRewardAtResult();
    int NumOfGiftRewardCoins();
    bool IsHitGiftRewardAdTraining();

    // The present box (game/screens/PresentBox.cpp).
    void CheckPBox();
    void ReceivePBox();

    // Routines that fetch the player's rank and write it into the label, with a waiting
    // animation until the answer (game/server/RankText.cpp).
    void SetTimeRankText(engine::Text* text);
    void SetWinsRankText(engine::Text* text);

    // Ranking reports, by scoreReporting (game/server/ScoreReporting): sent once per improvement
    // and again at each trigger until the server confirms.
    ScoreReporting scoreReporting{*this};
    void ReportScoreTimeToGameService();
    void ReportScoreWinsToGameService();

    // Deactivates every root object of a scene, so nothing of the old screen runs or shows.
    static void DeactivateRootObjects(engine::Scene* scene);
    void DeactivateRootObjects(const std::string& sceneName);

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Routine FadeLoad(std::string scenename);
    engine::Routine FadeLoadWithInste(std::string scenename);
    engine::Routine FadeAction(std::function<void()> callback);
    engine::Routine FadeToBlack();
    engine::Routine FadeFromBlack();
    engine::Routine DevelopmentWait();
    engine::Routine MemoryCleanup();
    void SceneUnloadedCallback(engine::Scene& scene);
    void ActivateFade(bool withLoading, bool showInsteMsg);
    std::string LocalTicksText() const;
    void RedrawTagged(const char* tag);
    int sceneUnloadedHandler_ = 0;
    std::set<std::string> myAdDownloads_;  // save paths being downloaded now
};
