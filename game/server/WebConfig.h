#pragma once
// The remote configuration: one JSON file fetched from the configuration server and kept in
// memory for the run, answered through queries that have fixed defaults until it arrives.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"

struct GameSettings;

struct WebConfigData {
    std::vector<std::string> shareFormat, shareURL;
    std::vector<std::string> myadVideoURLJP, myadVideoURLEN, myadJumpURLJP, myadJumpURLEN;
    std::vector<std::string> insteWaitMsgJP, insteWaitMsgEN;
    std::vector<int> rewardInterval, rewardRatio;
    std::vector<std::string> rewardCoinRange;
    std::vector<int> rewardDownRate, intervalSecInste;
    int launchAdSleepJudgeMin = 0;
    int launchAdIntervalMin = 0;
    std::vector<std::string> adOrderBannerV12, adOrderInsteV12, adOrderRewardV12;
    int adBannerReloadSec = 0;
    std::vector<std::string> adOrderBanner, adOrderInste, rewardAdOrder;
    std::vector<int> intervalMinInste;
    bool FromJson(const std::string& body);
};

class WebConfig : public engine::Behaviour {
  public:
    static constexpr float WWWRequestTimeOut = 10.0f;
    std::string URLBase;  // configuration server base + "ap/adorder/"
    std::string SKU;
    std::string configURL;

    bool Loading = false;
    bool Loaded = false;
    bool Error = false;
    std::unique_ptr<WebConfigData> WebConfData;
    std::vector<int> AdBannerNetworkIDs{6, 7};
    std::vector<int> AdInsteNetworkIDs{6, 7, 9};
    std::vector<int> AdRewardNetworkIDs{6, 7, 9};
    int BannerReloadSec = 180;
    std::function<void()> callbackConfigLoaded;

    void Configure(const GameSettings& s);
    // Starts the download; `callback` runs when it ends, whatever the outcome. A request made
    // while one runs only replaces the completion.
    void ConnectConfigFile(std::function<void()> callback);

    int GetRewardInterval() const;
    int GetRewardRatio() const;
    std::pair<int, int> GetRewardCoinMinMax() const;
    int GetRewardDownRate() const;
    int GetIntervalSecInste() const;
    int GetLaunchAdSleepJudgeMin() const;
    int GetLaunchAdIntervalMin() const;
    std::string GetShareText() const;
    std::string GetShareURL() const;
    std::string GetInsteWatingMessage();
    std::string GetMyAdVideoURL(int idx, std::string& jumpURL);

  private:
    engine::Routine Download();
    bool PlayerIsJapanese() const;
    bool SystemIsJapanese() const;
    static void SetAdOrderList(std::vector<int>& list, const std::vector<std::string>& texts,
                               bool systemJapanese);
};
