#pragma once
// Components that fit a screen's UI to the window: the canvas scales with the window's width on
// screens narrower than 16:9 and with its height otherwise, the UI stays inside the safe area,
// a panel moves on narrow screens, and a picture fits its box without distortion.
//
// ui_style::MakeCanvas puts a CanvasScalerMatchChanger on every screen canvas; put a screen's UI
// under ui_style::MakeSafeAreaPanel(w, canvas) and stretch full-screen dims (RectTransform::
// Stretch) rather than giving them a fixed size, so portrait and wide windows are covered too.
#include <optional>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class Canvas;
class CanvasGroup;
class RawImage;
class RectTransform;
}  // namespace engine

class CanvasScalerMatchChanger : public engine::Behaviour {
  public:
    static constexpr float kWideAspect = 1.7777778f;  // 16:9
    engine::Canvas* canvScaler = nullptr;             // found on the same object when not wired

    // 0 (match the width) below 16:9, else 1 (match the height).
    static float MatchFor(engine::Vec2 screen);

  protected:
    void Awake() override;
    void Start() override;
    // A desktop window changes its shape at any time, not only at start.
    void LateUpdate() override;

  private:
    void Apply();
};

class SafeAreaCanvas : public engine::Behaviour {
  public:
    engine::RectTransform* safeAreaPanel = nullptr;
    engine::CanvasGroup* canvGpPanel = nullptr;

    // The safe area as first read in this run, with the screen size it was read against.
    struct ReadArea {
        engine::RectF area;
        engine::Vec2 screen;
    };
    static std::optional<ReadArea> safeAreaTmp;

    void ApplySafeArea(const engine::RectF& area, engine::Vec2 screen);

  protected:
    void Start() override;

  private:
    engine::Routine ApplyNextFrame();
};

class PanelPositionChangerForAd : public engine::Behaviour {
  public:
    float fBaseRate = 0.5625f;     // 9 ÷ 16
    float widthNoChangeMin = 760;  // window pixels

  protected:
    void Start() override;
};

struct FixAspectExtensions {
    // Sizes the element so its picture shows whole at the largest size that fits
    // `originalSize`, whatever the element's anchors.
    static void FixAspect(engine::RawImage& image, engine::Vec2 originalSize);
    static void FixAspect(engine::RawImage& image);
};
