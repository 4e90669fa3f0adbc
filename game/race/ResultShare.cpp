/*
 * Captures the screen after a short wait, cuts out the result area and animates that cutout into a
 * larger frame for the player to confirm or cancel. Confirming writes the picture as a JPEG and
 * shares it with the text, and sharing goes ahead with the text alone if the picture fails. One
 * flag blocks a second capture from the first click until the reset, which also drops the picture,
 * puts its rectangle back and shows the share button again. Waits and tweens run on real time.
 */
#include "game/race/ResultShare.h"

#include <algorithm>
#include <cstdio>

#include "engine/ShareSheet.h"
#include "engine/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/app/AppManager.h"
#include "game/app/SoundManager.h"
#include "game/profile/DataManager.h"
#include "game/server/WebConfig.h"

using namespace engine;

namespace {
void PlaySE(SEID id) {
    if (SoundManager::Instance) SoundManager::Instance->PlaySE(id);
}
void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
// Gives `rt` the anchors and pivot of `like` (a sibling) without moving it, so that tweening its
// anchored position and size towards `like`'s lands it exactly on `like`.
void TakeAnchorsOf(RectTransform& rt, const RectTransform& like) {
    // Read before the anchors change, because the rectangle depends on them.
    const RectF r = rt.LocalRect();
    GameObject* parent = rt.gameObject().parent();
    auto* prt = parent ? parent->GetComponent<RectTransform>() : nullptr;
    const RectF p = prt ? prt->LocalRect() : RectF{};
    rt.anchorMin = like.anchorMin;
    rt.anchorMax = like.anchorMax;
    rt.pivot = like.pivot;
    const float ax0 = p.x + rt.anchorMin.x * p.w, ax1 = p.x + rt.anchorMax.x * p.w;
    const float ay0 = p.y + rt.anchorMin.y * p.h, ay1 = p.y + rt.anchorMax.y * p.h;
    // The size delta is the size beyond the anchors' span. In a parent 400 wide, a rectangle 100
    // wide gets 100 with both anchors at one point, but 100 - 400 = -300 with anchors at 0 and 1.
    rt.sizeDelta = {r.w - (ax1 - ax0), r.h - (ay1 - ay0)};
    // The anchored position is the pivot's place in the parent minus the point at the same
    // fraction between the anchors.
    rt.anchoredPosition = {r.x + rt.pivot.x * r.w - Lerp(ax0, ax1, rt.pivot.x),
                           r.y + rt.pivot.y * r.h - Lerp(ay0, ay1, rt.pivot.y)};
}

std::string Corner(const char* prefix, Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s(%.1f, %.1f)", prefix, static_cast<double>(p.x),
                  static_cast<double>(p.y));
    return buf;
}
}  // namespace

void ResultShare::Awake() {
    if (rawImageShare)
        rectRawImageShare = rawImageShare->gameObject().GetComponent<RectTransform>();
}

void ResultShare::OnDestroy() {
    screenShot.reset();
}

void ResultShare::OnClickShare() {
    Log(std::string("OnClickShare isShareClicked:") + (isShareClicked ? "True" : "False"));
    // Further clicks are ignored until ResetScreenShot clears the flag.
    if (isShareClicked) return;
    PlaySE(SEID::ButtonOn);
    isShareClicked = true;
    // A keyboard player's focus ring around the share button stays out of the picture.
    world().ui().SetSelected(nullptr);
    // The delay leaves time for the cleared selection to be drawn before the screen is read.
    StartRoutine(ScreenCaptureAndSetRawImageForShare(0.1f));
}

Routine ResultShare::ScreenCaptureAndSetRawImageForShare(float delay) {
    co_await WaitRealtime(delay);
    co_await EndOfFrame();
    screenShot.reset();
    RgbaImage capture;
    RenderBackend* r = world().renderBackend();
    // Each failed capture goes through the reset, otherwise the share button would stay blocked by
    // its flag.
    if (!r || !r->ReadPixels(capture) || !rectShareContentArea) {
        Log("ScreenCapture: nothing to capture");
        ResetScreenShot();
        co_return;
    }
    // Window pixels, y down; the corners bottom-left, top-left, top-right, bottom-right.
    const RectF a = rectShareContentArea->ScreenRect();
    const Vec2 bl{a.x, a.y + a.h}, tl{a.x, a.y}, tr{a.x + a.w, a.y}, br{a.x + a.w, a.y + a.h};
    Log(Corner("0:", bl) + Corner(" 1:", tl) + Corner(" 2:", tr) + Corner(" 3:", br));
    // The area can reach past the captured picture, so the size is limited to what remains after
    // the corner. In a capture 1280 wide, an area at x 1200 and 200 wide is cut to 80.
    const int x = std::clamp(static_cast<int>(tl.x), 0, capture.width);
    const int y = std::clamp(static_cast<int>(tl.y), 0, capture.height);
    const int w = std::clamp(static_cast<int>(tr.x - tl.x), 0, capture.width - x);
    const int h = std::clamp(static_cast<int>(bl.y - tl.y), 0, capture.height - y);
    Log(Corner("after:: 0:", {static_cast<float>(x), static_cast<float>(y + h)}) +
        " width:" + std::to_string(w) + " height:" + std::to_string(h));
    // An area wholly outside the capture ends up with no size; stopping here also avoids a
    // division by a zero height below.
    if (w <= 0 || h <= 0) {
        ResetScreenShot();
        co_return;
    }
    auto shot = std::make_shared<RgbaImage>();
    shot->width = w;
    shot->height = h;
    shot->pixels.resize(static_cast<std::size_t>(w) * h * 4);
    // Rows are copied one at a time because the capture's rows are longer than the cutout's
    // whenever the area is narrower than the screen. Each pixel takes four bytes.
    for (int row = 0; row < h; ++row) {
        const auto* src =
            &capture.pixels[(static_cast<std::size_t>(y + row) * capture.width + x) * 4];
        auto* dst = &shot->pixels[static_cast<std::size_t>(row) * w * 4];
        std::copy(src, src + static_cast<std::size_t>(w) * 4, dst);
        for (int i = 0; i < w; ++i) dst[i * 4 + 3] = 255;  // RGB, no transparency
    }
    screenShot = shot;
    if (rawImageShare) rawImageShare->texture = shot;
    // The frame keeps its width and takes its height from the picture's shape: a width of 800 and
    // a 400 by 200 picture give 800 / 2 = 400.
    if (rectShareImageExpand)
        rectShareImageExpand->sizeDelta.y =
            rectShareImageExpand->sizeDelta.x / (static_cast<float>(w) / static_cast<float>(h));
    ExpandShareImage();
}

void ResultShare::ExpandShareImage() {
    if (!rawImageShare || !rectRawImageShare || !rectShareImageExpand) return;
    Show(&rawImageShare->gameObject(), true);
    Show(objShareBackdrop, true);
    Show(objShareButton, false);
    // The original layout is saved before TakeAnchorsOf rewrites it, so that ResetScreenShot can
    // put it back.
    orgShareImagePos = rectRawImageShare->anchoredPosition;
    orgShareImageSize = rectRawImageShare->sizeDelta;
    orgAnchorMin_ = rectRawImageShare->anchorMin;
    orgAnchorMax_ = rectRawImageShare->anchorMax;
    orgPivot_ = rectRawImageShare->pivot;
    expanded_ = true;
    // The picture grows from where it sits into the frame, whatever the two are anchored to.
    TakeAnchorsOf(*rectRawImageShare, *rectShareImageExpand);
    // Start and end are read after the anchors match, since anchored positions and size deltas
    // only compare under equal anchors.
    const Vec2 p0 = rectRawImageShare->anchoredPosition, s0 = rectRawImageShare->sizeDelta;
    const Vec2 p1 = rectShareImageExpand->anchoredPosition, s1 = rectShareImageExpand->sizeDelta;
    RectTransform* rt = rectRawImageShare;
    auto& tw = world().tweens();
    tw.Value(0, 1, 0.3f, [rt, p0, p1](float v) { rt->anchoredPosition = p0 + (p1 - p0) * v; })
        .SetRealtime()
        .SetOwner(gameObject().lifeToken());
    // The frame is activated only once the picture has grown to its full size.
    GameObject* frame = &rectShareImageExpand->gameObject();
    tw.Value(0, 1, 0.3f, [rt, s0, s1](float v) { rt->sizeDelta = s0 + (s1 - s0) * v; })
        .SetRealtime()
        .SetOwner(gameObject().lifeToken())
        .OnComplete([frame] { frame->SetActive(true); });
}

std::string ResultShare::ShareScore() const {
    const bool jp = DataManager::Instance && DataManager::Instance->IsJP();
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", static_cast<double>(fTimeForShare));
    return std::string(jp ? " タイム:" : " Time:") + t;
}

std::string ResultShare::ShareMessage() const {
    WebConfig* conf = AppManager::Instance ? AppManager::Instance->WebConf : nullptr;
    // Without a configuration the message is a single space.
    return conf ? conf->GetShareText() + " " + conf->GetShareURL() : std::string(" ");
}

void ResultShare::OnClickShareOK() {
    PlaySE(SEID::ButtonOn);
    const std::string path =
        AppManager::Instance ? AppManager::Instance->GetPathForSaveShareImage() : "";
    ShareSheet& sheet = world().shareSheet();
    std::string error;
    // Without a picture or a path the write is skipped, and the error text in the log stays empty.
    const bool saved = screenShot && !path.empty() && sheet.WriteJpeg(*screenShot, path, error);
    if (!saved) Log("OnClickShareOK() could not write the picture: " + error);
    const std::string score = ShareScore(), message = ShareMessage();
    Log("OnClickShareOK() sShareScore:" + score + " msg:" + message + " path:" + path);
    // The text is shared even when the picture could not be written; the path is then empty.
    const bool copied = sheet.Share(score + message, saved ? path : std::string());
    // Cleared after a failed write, so the open-folder button does not lead to an earlier picture.
    lastSharedPath = saved ? path : std::string();
    if (textShareSheet) {
        const bool jp = DataManager::Instance && DataManager::Instance->IsJP();
        std::string t = copied ? (jp ? "テキストをクリップボードにコピーしました。"
                                     : "The text is on the clipboard.")
                               : (jp ? "テキスト: " : "Text: ") + score + message;
        t += "\n";
        t += saved ? (jp ? "画像: " : "Picture: ") + path
                   : (jp ? "画像を保存できませんでした。" : "The picture could not be saved.");
        textShareSheet->text = t;
    }
    Show(objShareSheet, true);
    if (rawImageShare) Show(&rawImageShare->gameObject(), false);
    if (rectShareImageExpand) Show(&rectShareImageExpand->gameObject(), false);
    // The preview is hidden at once, but the button and the click flag come back only after one
    // real second. The backdrop stays up until the sheet is closed.
    resetTween_ = world()
                      .tweens()
                      .DelayedCall(1.0f, [this] { ResetScreenShot(); })
                      .SetRealtime()
                      .SetOwner(gameObject().lifeToken());
}

void ResultShare::OnClickShareCancel() {
    PlaySE(SEID::ButtonBack);
    ResetScreenShot();
    if (rawImageShare) Show(&rawImageShare->gameObject(), false);
    if (rectShareImageExpand) Show(&rectShareImageExpand->gameObject(), false);
    Show(objShareBackdrop, false);
}

void ResultShare::OnClickOpenShareFolder() {
    PlaySE(SEID::ButtonOn);
    if (lastSharedPath.empty()) return;
    // The folder is the part before the last slash: "a/b/c.jpg" opens "a/b", and a bare file name
    // opens the current folder.
    const std::size_t slash = lastSharedPath.find_last_of('/');
    world().shareSheet().OpenFolder(slash == std::string::npos ? "."
                                                               : lastSharedPath.substr(0, slash));
}

void ResultShare::OnClickCloseShareSheet() {
    PlaySE(SEID::ButtonBack);
    Show(objShareSheet, false);
    Show(objShareBackdrop, false);
}

void ResultShare::ResetScreenShot() {
    // Failed captures also come here before anything was enlarged. The saved layout holds no valid
    // values then, so it is applied only after an expansion.
    if (rectRawImageShare && expanded_) {
        rectRawImageShare->anchorMin = orgAnchorMin_;
        rectRawImageShare->anchorMax = orgAnchorMax_;
        rectRawImageShare->pivot = orgPivot_;
        rectRawImageShare->anchoredPosition = orgShareImagePos;
        rectRawImageShare->sizeDelta = orgShareImageSize;
    }
    expanded_ = false;
    screenShot.reset();
    if (rawImageShare) rawImageShare->texture.reset();
    isShareClicked = false;
    Show(objShareButton, true);
}
