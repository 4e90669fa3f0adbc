#pragma once
// What a tap does to a runner. The tap input (the human's, or the computer's tapper) drives its
// runner through this; the single-player runner model and the networked runner both implement
// it. The fields are the runner's own, so the input and the runner's physics read the same
// values.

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
