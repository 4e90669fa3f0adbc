#pragma once
// The human's tap input: left/right alternation, the combo, the start judge and the tap sounds.
// It drives its runner through TapTarget, which both the single-player runner model and the
// networked runner implement.
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Routine.h"

class CharaController;
class SoundManager;

// What the tap input needs of a runner. The fields are the runner's own (the runner derives
// from this), so the input and the runner's physics read the same values.
class TapTarget {
  public:
    virtual ~TapTarget() = default;
    virtual void ButtonTapSuccese() = 0;
    virtual void ButtonTapMiss() = 0;

    float startTime = -1;   // game time of the start signal; -1 until then
    float startValue = 0;   // added to the starting speed; -1 after a false start
    float myHp = 0;         // current stamina
    bool isPlayer = false;  // the human's runner
};

class PlayerInputScript : public engine::Behaviour {
  public:
    bool isNetworkMode = false;
    CharaController* charaController = nullptr;
    // The networked runner; found on the same object (any TapTarget that is not the runner
    // model) when left unset.
    TapTarget* playerController = nullptr;
    std::vector<int> keyList;
    bool flagMissTouch = false;
    int combo = 0;
    float intarvalTap = 0;
    bool isFirstTouch = false;
    bool isRocketStarted = false;
    bool isFlying = false;
    SoundManager* sm = nullptr;
    // Set by tests and the headless simulator to take the tap sounds instead of the sound
    // manager; when set, the manager is not looked up.
    std::function<void(int)> playSE;

    CharaController* controller();
    TapTarget* netController();
    // The runner the taps go to in the current mode.
    TapTarget* target();

    void OnClickButtonL();
    void OnClickButtonR();
    void Checkstart();
    engine::Routine DelayStart(float delayTime);

    // The history keeps one entry per judged tap; room for a long race up front keeps taps free
    // of allocation.
    static constexpr std::size_t kKeyListReserve = 4096;

  protected:
    void Start() override;
    void Update() override;

  private:
    void OnScreenTap(int side);
    void JudgeTap(int side);
    void TapSuccese();
    void TapMiss();
    void PlaySE(int id);
};
