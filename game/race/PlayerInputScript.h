#pragma once
// The human's tap input in the race scene: the on-screen buttons and the A and D keys judged by
// TapInput, the tap sounds, and the false-start lock until 1 s after the start signal. It drives
// its runner through TapTarget, which both the single-player runner model and the networked
// runner implement.
#include <functional>

#include "engine/Behaviour.h"
#include "engine/Routine.h"
#include "game/race/TapInput.h"
#include "game/race/TapTarget.h"

class CharaController;
class SoundManager;

class PlayerInputScript : public engine::Behaviour, public TapInput {
  public:
    bool isNetworkMode = false;
    CharaController* charaController = nullptr;
    // The networked runner; found on the same object (any TapTarget that is not the runner
    // model) when left unset.
    TapTarget* playerController = nullptr;
    SoundManager* sm = nullptr;
    // Set by tests and the headless simulator to take the tap sounds instead of the sound
    // manager; when set, the manager is not looked up.
    std::function<void(int)> playSE;
    // Every tap that reaches the tap rules (side 0 left, 1 right; key: the A or D key), for the
    // race's replay.
    std::function<void(int side, bool key)> onTap;

    CharaController* controller();
    TapTarget* netController();
    // The runner the taps go to in the current mode.
    TapTarget* target();

    void OnClickButtonL();
    void OnClickButtonR();
    void Checkstart();
    engine::Routine DelayStart(float delayTime);

  protected:
    void Start() override;
    void Update() override;

  private:
    bool Paused() const;
    void OnScreenTap(int side);
    void OnKeyTap(int side);
    void TapSound(bool success);
    void PlaySE(int id);
};
