#pragma once
// A button that tints every graphic of itself and of its children with the state colour, so a
// button drawn from several images (frame, icon, label) changes as one.
#include "engine/ui/Ui.h"

class MultiImageButton : public engine::Button {
  protected:
    void DoStateTransition(State s, bool instant) override;
};
