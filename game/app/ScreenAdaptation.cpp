/*
 * Derives scaling, anchors and sizes from the ratio of screen, safe area or picture dimensions.
 * The canvas match is worked out again every frame, while the safe area and the panel shift are
 * applied once, after Start. All SafeAreaCanvas objects share one reading of the device through a
 * static. FixAspect stands apart and runs only when called.
 */
#include "game/app/ScreenAdaptation.h"

#include <algorithm>
#include <cstdio>

#include "engine/Device.h"
#include "engine/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

// ---- canvas scaling

float CanvasScalerMatchChanger::MatchFor(Vec2 screen) {
    if (screen.x <= 0 || screen.y <= 0) return 1;
    // A window of 1080 by 1920 gives 0.56 and so 0; one of 1920 by 1080 is not below the limit and
    // gives 1.
    return screen.x / screen.y < kWideAspect ? 0.0f : 1.0f;
}

void CanvasScalerMatchChanger::Awake() {
    if (!canvScaler) canvScaler = gameObject().GetComponent<Canvas>();
}

void CanvasScalerMatchChanger::Start() {
    Apply();
}

void CanvasScalerMatchChanger::LateUpdate() {
    Apply();
}

void CanvasScalerMatchChanger::Apply() {
    if (canvScaler) canvScaler->matchWidthOrHeight = MatchFor(world().ui().ScreenSize());
}

// ---- safe area

std::optional<SafeAreaCanvas::ReadArea> SafeAreaCanvas::safeAreaTmp;

void SafeAreaCanvas::Start() {
    // The panel stays transparent until the routine has placed it, so its layout before that is
    // not seen.
    if (canvGpPanel) canvGpPanel->alpha = 0;
    world().StartRoutine(this, ApplyNextFrame());
}

Routine SafeAreaCanvas::ApplyNextFrame() {
    co_await NextFrame();
    // Only the first canvas to get here asks the device; later ones reuse the pair, even if the
    // window has changed its size since.
    if (!safeAreaTmp) {
        DeviceInfo& d = world().device();
        safeAreaTmp = ReadArea{d.safeArea(), d.screenSize()};
    }
    ApplySafeArea(safeAreaTmp->area, safeAreaTmp->screen);
    if (canvGpPanel) canvGpPanel->alpha = 1;
}

void SafeAreaCanvas::ApplySafeArea(const RectF& area, Vec2 screen) {
    if (!safeAreaPanel || screen.x <= 0 || screen.y <= 0) return;
    // Device areas count y from the bottom, as anchors do.
    safeAreaPanel->anchorMin = {area.x / screen.x, area.y / screen.y};
    // An area with y 100 and height 1700 on a screen 2000 high gives anchors 0.05 and 0.9. The
    // panel's offsets are not touched, so they add to the safe area's edges.
    safeAreaPanel->anchorMax = {(area.x + area.w) / screen.x, (area.y + area.h) / screen.y};
    char line[192];
    std::snprintf(line, sizeof line,
                  "Safe area:(x:%.2f, y:%.2f, width:%.2f, height:%.2f)  Screen.width:%d  "
                  "Screen.height:%d  Screen.fullScreen:%s  Screen.dpi:%d",
                  static_cast<double>(area.x), static_cast<double>(area.y),
                  static_cast<double>(area.w), static_cast<double>(area.h),
                  static_cast<int>(screen.x), static_cast<int>(screen.y), "False", 96);
    world().log().Log(line);
}

// ---- panel position on narrow screens

void PanelPositionChangerForAd::Start() {
    Vec2 screen = world().ui().ScreenSize();
    if (screen.y <= 0 || fBaseRate <= 0) return;
    const float fAspect = screen.x / screen.y;
    const float fRate = fAspect / fBaseRate;
    char line[128];
    std::snprintf(line, sizeof line, "Screen.width:%d fAspect:%.4f fRate:%.4f",
                  static_cast<int>(screen.x), static_cast<double>(fAspect),
                  static_cast<double>(fRate));
    world().log().Log(line);
    // At 720 by 1600 the aspect is 0.45 and the rate 0.8, so a y of 100 becomes 80. The position
    // is multiplied in place, so this must run only once per panel.
    if (screen.x < widthNoChangeMin)
        if (auto* rt = gameObject().GetComponent<RectTransform>()) rt->anchoredPosition.y *= fRate;
}

// ---- pictures that keep their aspect

void FixAspectExtensions::FixAspect(RawImage& image, Vec2 originalSize) {
    if (!image.texture || image.texture->width <= 0 || image.texture->height <= 0) return;
    auto* rt = image.gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    const float W = static_cast<float>(image.texture->width);
    const float H = static_cast<float>(image.texture->height);
    // The smaller ratio lets both sides fit: a 400 by 200 picture in a 300 by 300 box gets 0.75
    // and shows at 300 by 150.
    const float s = std::min(originalSize.y / H, originalSize.x / W);
    Vec2 parent{0, 0};
    if (GameObject* p = image.gameObject().parent())
        if (auto* prt = p->GetComponent<RectTransform>())
            parent = {prt->LocalRect().w, prt->LocalRect().h};
    // The part already covered by the anchors is taken off. With anchors from 0 to 1 in a parent
    // 500 wide, a width of 300 needs a sizeDelta of -200; without a parent rect nothing is taken
    // off.
    rt->sizeDelta = {s * W - (rt->anchorMax.x - rt->anchorMin.x) * parent.x,
                     s * H - (rt->anchorMax.y - rt->anchorMin.y) * parent.y};
}

void FixAspectExtensions::FixAspect(RawImage& image) {
    auto* rt = image.gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    // The present size serves as the box, so a picture of another shape set later is fitted into
    // the already reduced one.
    RectF r = rt->LocalRect();
    FixAspect(image, {r.w, r.h});
}
