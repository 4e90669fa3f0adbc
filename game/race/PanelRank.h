/*
 * Holds the widgets and background colours of a result row; widget pointers may stay null, and
 * SetRankValues skips those that are.
 */
#pragma once
// One result row of the podium screen.
#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Image;
class Text;
class CanvasGroup;
}  // namespace engine

class PanelRank : public engine::Behaviour {
  public:
    engine::Color colorNormal{1, 1, 1, 0.92f};
    // Used in place of colorNormal when isMe is set.
    engine::Color colorMe{1, 0.92156863f, 0.015686275f, 1};
    engine::Image* imageBG = nullptr;
    engine::Text* textTime = nullptr;
    engine::GameObject* objNewRecord = nullptr;

    void SetRankValues(float time, bool isBest, bool isMe);
    void DoAnimationFadeIN();

  protected:
    void Start() override;
};
