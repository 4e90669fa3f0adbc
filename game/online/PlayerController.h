#pragma once
// One runner of the online race. The owner copy reads taps, runs the runner model and records how
// far its runner moves in each fixed step in a frame table that travels to every game in the
// view's stream; the race controller moves every copy, owner and remote alike, by the frames it
// applies, so all games replay the same race. Appearance, wins, info text, finish and places
// travel as calls on the runner's own view.
#include <string>

#include "engine/Network.h"
#include "game/online/OnlineRules.h"
#include "game/race/GoalTarget.h"
#include "game/race/RunnerModel.h"

namespace engine {
class Animator;
class NetView;
class Transform;
}  // namespace engine
class PlayerInputScript;
class RoomController;

class PlayerController : public GoalTarget, public RunnerModel {
  public:
    // The calls any copy may send on a runner's view (the owner answers them).
    static const std::vector<std::string>& OpenCalls();

    bool isControllable = false;
    // A computer runner the room server plays for a player who waited alone. Its movement comes
    // in its frame table like anyone's; the room's master sees it cross the line in the shared
    // replay and announces its finish, as an owner does for its own runner.
    bool isBot = false;
    int netViewID = 0;
    std::string name;
    RoomController* roomController = nullptr;
    bool startFlag = false;
    bool goalFlag = false;
    online::FrameTable dicFrameCountPosX;
    int fixedFrameCount = 0;
    int winCount = 0;
    std::string infoDataSt;
    bool flagSetColorAndTexture = false;
    float goalAfterTime = 0;
    bool flagGoalAfterWait = false;
    PlayerInputScript* pis = nullptr;
    engine::Transform* myTransform = nullptr;
    engine::Animator* myAnimator = nullptr;
    // The character whose statistics and appearance this copy shows (the local profile's choice
    // on the owner).
    int characterNum = 0;

    // ---- operations of the race
    void RaceStart();
    void ButtonTapSuccese() override;
    void ButtonTapMiss() override;
    bool CheckFrameCountKey(int f) const { return dicFrameCountPosX.count(f) > 0; }
    void PlayerSetFrameCountPosition(int f);
    void Goal(int n) override;
    void ChangeResult(int n);
    void KickCharacter();
    void Stop();
    void CharaResultAnim();
    // This game announces the runner's finish: the owner's, or the master's for a bot.
    bool JudgesFinish() const;

    float raceStartTime() const { return startTime; }
    const std::string& playerName() const { return name; }
    const online::FrameTable& frameCountPosX() const { return dicFrameCountPosX; }
    float GetRaceTime() const { return raceTime; }
    bool GetGoalFlag() const { return goalFlag; }
    float GetMyHP() const { return myHp; }
    float GetGoalAfterTime() const { return goalAfterTime; }
    bool GetFlagGoalAfterWait() const { return flagGoalAfterWait; }

    // ---- the messages' handlers
    void SetPlayerColor();
    void SetNormalTextureMessage();
    void SetColor(const std::string& colorData);
    void SyncPlayerWinCount(int count);
    void SyncPlayerWinCountTrigger();
    void SyncPlayerInfoDataSt(const std::string& st);
    void SyncPlayerInfoDataStTrigger();
    void SyncRaceTime(float t);
    void SyncResult(int r);
    void SyncGoalflag();
    void SyncFlagGoalAfterWait();
    void LeaveRoom();
    // The room server's computer runners ask for the statistics, to run at a level near them.
    void SyncPlayerParameterTrigger();

    engine::NetView* view() const { return view_; }

  protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

  private:
    void Send(const char* call, engine::NetArgs args = {});
    void Bind();
    void RecordFrame();
    void Animate();
    engine::NetView* view_ = nullptr;
};
