#pragma once
// Gift rewards: at race results an interval counter, a configured chance and a coin amount that
// grows with the number of races played; in training a chance that starts at 100 % each day and
// drops with every hit. Owned by AppManager, whose operations of these names call it; the
// interval counter stays AppManager's iRewardIntervalCounter.
class AppManager;

class GiftRewards {
  public:
    explicit GiftRewards(AppManager& app) : app_(app) {}
    bool IsHitAtResult();
    int NumOfCoins();
    bool IsHitAdTraining();

  private:
    AppManager& app_;
};
