/*
 * Builds the banner and full-screen advert canvases and runs the life of the full-screen one. Show
 * only assembles the objects; Start then displays a picture or prepares a video, Update drives the
 * player, the close button and the countdown, and Finish ends the view. The flag done_ stops the
 * updates and repeated closing, while opened_ and earned_ let their events fire only once.
 */
#include "game/ads/AdViews.h"

#include <cmath>

#include "engine/Video.h"
#include "engine/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "game/app/ScreenAdaptation.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"

using namespace engine;

namespace {
constexpr float kBannerHeight = 72;
constexpr Vec2 kFullScreenArea{1180, 620};

bool IsJP() {
    return DataManager::Instance && DataManager::Instance->IsJP();
}
}  // namespace

// ---------------------------------------------------------------- banner

BannerView* BannerView::Create(World& w, GameObject* parent,
                               std::shared_ptr<const RgbaImage> picture) {
    World::BuildScope scope(w);
    // The strip never takes a tap: a screen's own bottom buttons stay usable under it.
    GameObject* canvas = ui_style::MakeCanvas(w, "BannerCanvas", kBannerSortingOrder, false);
    canvas->SetParent(parent);
    GameObject* safe = ui_style::MakeSafeAreaPanel(w, canvas);
    GameObject* strip = w.CreateObject("BannerStrip", safe);
    auto* rt = strip->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0};
    rt->anchoredPosition = {0, 0};
    rt->sizeDelta = {0, kBannerHeight};
    // Only the advert itself covers the screen, not a band the width of the window: the
    // screens' bottom-corner buttons stay in sight beside it.
    GameObject* pic = w.CreateObject("BannerImage", strip);
    pic->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {1280, kBannerHeight});
    auto* raw = pic->AddComponent<RawImage>();
    raw->texture = std::move(picture);
    FixAspectExtensions::FixAspect(*raw, {1280, kBannerHeight - 6});
    // The component sits on the canvas itself, so hiding or destroying its object takes the whole
    // banner with it. It starts hidden until SetVisible(true).
    auto* view = canvas->AddComponent<BannerView>();
    canvas->SetActive(false);
    return view;
}

void BannerView::SetVisible(bool on) {
    gameObject().SetActive(on);
}

bool BannerView::visible() const {
    return gameObject().activeSelf();
}

void BannerView::Dispose() {
    world().Destroy(&gameObject());
}

// ---------------------------------------------------------------- full screen

FullScreenAdView* FullScreenAdView::Show(World& w, GameObject* parent,
                                         std::shared_ptr<AdCreative> ad, bool rewarded) {
    const ui_style::Lang L{IsJP()};
    World::BuildScope scope(w);
    GameObject* canvas = ui_style::MakeCanvas(w, "AdCanvas", kFullScreenAdSortingOrder);
    canvas->SetParent(parent);
    GameObject* back = w.CreateObject("AdBackdrop", canvas);
    back->AddComponent<RectTransform>()->Stretch();
    back->AddComponent<Image>()->color = Color{0.02f, 0.02f, 0.04f, 0.96f};
    GameObject* pic = w.CreateObject("AdImage", canvas);
    pic->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, -10}, kFullScreenArea);
    auto* raw = pic->AddComponent<RawImage>();
    ui_style::MakeText(w, canvas, "AdLabel", L("広告", "Ad"), 24, {0, 1}, {60, -28}, {100, 36},
                       ui_style::kYellow, true);
    Text* count = ui_style::MakeText(w, canvas, "AdCountdown", "", 30, {0.5f, 1}, {0, -30},
                                     {900, 44}, ui_style::kPaper, true);
    Text* closeLabel = nullptr;
    Button* close = ui_style::MakeButton(w, canvas, "AdCloseButton", L("閉じる ×", "Close ×"),
                                         {1, 1}, {-110, -36}, {190, 56}, false, closeLabel);
    // Hidden at first; Update reveals it once the advert has been on screen long enough.
    close->gameObject().SetActive(false);
    auto* view = canvas->AddComponent<FullScreenAdView>();
    // Start reads these fields and may call the handlers, so they, and the handlers the caller
    // attaches, must be in place before it runs.
    view->ad = std::move(ad);
    view->rewarded = rewarded;
    view->image = raw;
    view->countdown = count;
    view->closeButton = close;
    view->canvas = canvas;
    close->onClick.Add([view] { view->OnClickClose(); });
    return view;
}

// A picture counts as opened at once. A video goes through Prepare, prepareCompleted, Play and
// started before it counts as opened, and an advert with neither a picture nor a path ends as
// failed.
void FullScreenAdView::Start() {
    if (ad && ad->picture) {
        image->texture = ad->picture;
        FixAspectExtensions::FixAspect(*image, kFullScreenArea);
        Opened();
        return;
    }
    if (!ad || ad->videoPath.empty()) {
        // Set before the handler runs, so that Update and Finish do nothing more on a view that
        // has already failed.
        done_ = true;
        if (onFailed) onFailed();
        world().Destroy(canvas);
        return;
    }
    player_ = world().video().CreatePlayer();
    // The handlers are attached before Prepare is called, so its result cannot arrive without a
    // receiver.
    player_->prepareCompleted = [this](bool ok) {
        if (!ok) {
            done_ = true;
            if (onFailed) onFailed();
            world().Destroy(canvas);
            return;
        }
        image->texture = player_->texture();
        FixAspectExtensions::FixAspect(*image, kFullScreenArea);
        player_->Play();
    };
    player_->started = [this] { Opened(); };
    // Only the first end of a rewarded video earns the reward; later loops, and the ends of
    // ordinary videos, are ignored. The close button is shown here even if its delay has not yet
    // passed.
    player_->loopPointReached = [this] {
        if (!rewarded || earned_) return;
        earned_ = true;
        secondsLeft_ = 0;
        if (countdown) countdown->text = IsJP() ? "報酬を獲得しました！" : "Reward earned!";
        if (closeButton) closeButton->gameObject().SetActive(true);
        if (onEarned) onEarned();
    };
    player_->Prepare(ad->videoPath);
}

void FullScreenAdView::Opened() {
    // Guards against a repeated start signal, which would otherwise report a second impression.
    if (opened_) return;
    opened_ = true;
    if (onOpened) onOpened();
}

void FullScreenAdView::Update() {
    if (done_) return;
    const double dt = world().time().unscaledDeltaTime;
    // The player has to advance even before the advert has opened, because opening a video depends
    // on its started event. The time on screen is counted only after that.
    if (player_) player_->Update(dt);
    if (!opened_) return;
    shownFor_ += dt;
    // The delay counts from the opening, not from the creation of the view, so time spent
    // preparing a video is left out. With closeAfterSec = 2 the button appears once two seconds
    // have been shown.
    if (closeButton && !closeButton->gameObject().activeSelf() &&
        shownFor_ >= (ad ? ad->closeAfterSec : 2.0f))
        closeButton->gameObject().SetActive(true);
    if (rewarded && !earned_ && player_) {
        // Rounded up so that the countdown does not reach 0 while part of a second remains: a 15 s
        // video at 4.2 s shows 11. The maximum keeps it at 0 if the time passes the length.
        secondsLeft_ =
            std::max(0, static_cast<int>(std::ceil(player_->length() - player_->time())));
        if (countdown)
            countdown->text = IsJP() ? "報酬まであと " + std::to_string(secondsLeft_) + " 秒"
                                     : "Reward in " + std::to_string(secondsLeft_) + " s";
    }
}

void FullScreenAdView::OnClickClose() {
    Finish();
}

// Closing a rewarded video before its end calls onClosed without onEarned, so the owner decides
// about the reward from whether onEarned came first.
void FullScreenAdView::Finish() {
    if (done_) return;
    done_ = true;
    if (player_) player_->Stop();
    if (onClosed) onClosed();
    world().Destroy(canvas);
}

void FullScreenAdView::OnDestroy() {
    // These handlers capture this view, so they are dropped before it goes away.
    if (player_) {
        player_->prepareCompleted = nullptr;
        player_->started = nullptr;
        player_->loopPointReached = nullptr;
    }
}
