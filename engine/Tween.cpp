/*
 * Drives value tweens and delayed calls by comparing the clock with each entry's stored start, so
 * no time is accumulated from frame to frame. DelayedCall and Value append an entry and return a
 * handle that holds only its id; the setters look the entry up again through Find and do nothing
 * once it is dead. Cancelling or finishing only marks an entry, and the sweep at the end of Update
 * removes it. Callbacks may add tweens and so relocate the vector, which is why Update works with
 * indexes, copies and ids around them.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Tiny slack so that a delay of 0.3 s on a clock stepped in 1/60 s fires on frame 18, not 19.
constexpr double kSlack = 1e-6;
}  // namespace

float ApplyEase(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutSine:
            return -0.5f * (std::cos(3.14159265f * t) - 1);
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            float u = t - 1;
            // Overshoots before settling: t = 0.5 gives u = -0.5 and 0.25 * 0.351 + 1 = 1.088,
            // while t = 0 and t = 1 still give 0 and 1.
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InBack: {
            constexpr float s = 1.70158f;
            return t * t * ((s + 1) * t - s);
        }
        case Ease::OutElastic: {
            // At t = 1 the formula would leave 2^-10 * 0.5, about 0.0005, above the target, so the
            // end points are returned exactly.
            if (t == 0 || t == 1) return t;
            return std::pow(2.0f, -10 * t) * std::sin((t - 0.075f) * (2 * 3.14159265f) / 0.3f) + 1;
        }
    }
    return t;
}

Tweens::Tween* Tweens::Find(int id) {
    for (auto& t : tweens_)
        if (t.id == id && !t.dead) return &t;
    return nullptr;
}

TweenRef& TweenRef::SetEase(Ease e) {
    if (auto* t = sys_->Find(id_)) t->ease = e;
    return *this;
}
TweenRef& TweenRef::SetDelay(float seconds) {
    if (auto* t = sys_->Find(id_)) t->delay = seconds;
    return *this;
}
TweenRef& TweenRef::SetRealtime(bool realtime) {
    if (auto* t = sys_->Find(id_)) {
        t->realtime = realtime;
        // The two clocks have different readings, so the start is taken again from the chosen one;
        // the delay counts from here.
        t->start = sys_->Now(realtime);
    }
    return *this;
}
TweenRef& TweenRef::SetLoopPingPong(int count) {
    if (auto* t = sys_->Find(id_)) t->loops = count < 0 ? -1 : count * 2;
    return *this;
}
TweenRef& TweenRef::OnComplete(std::function<void()> fn) {
    if (auto* t = sys_->Find(id_)) t->onComplete = std::move(fn);
    return *this;
}
TweenRef& TweenRef::SetOwner(std::weak_ptr<const void> owner) {
    if (auto* t = sys_->Find(id_)) {
        t->owner = std::move(owner);
        // A weak_ptr that was never set also reports expired, so this flag tells a tween without
        // an owner from one whose owner is gone.
        t->hasOwner = true;
    }
    return *this;
}

TweenRef Tweens::DelayedCall(float delaySeconds, std::function<void()> fn, bool realtime) {
    Tween t;
    t.id = ++nextId_;
    t.isCall = true;
    t.realtime = realtime;
    t.start = Now(realtime);
    t.delay = delaySeconds;
    t.onComplete = std::move(fn);
    tweens_.push_back(std::move(t));
    return TweenRef(this, nextId_);
}

TweenRef Tweens::Value(float from, float to, float duration, std::function<void(float)> onUpdate) {
    Tween t;
    t.id = ++nextId_;
    t.start = Now(false);
    t.duration = duration;
    t.from = from;
    t.to = to;
    t.onUpdate = std::move(onUpdate);
    tweens_.push_back(std::move(t));
    return TweenRef(this, nextId_);
}

void Tweens::Cancel(int id) {
    // Ids start at 1, so 0 can stand for no tween.
    if (id <= 0) return;
    if (auto* t = Find(id)) t->dead = true;
}

bool Tweens::IsTweening(int id) const {
    for (auto& t : tweens_)
        if (t.id == id && !t.dead) return true;
    return false;
}

int Tweens::Count() const {
    int n = 0;
    for (auto& t : tweens_) n += t.dead ? 0 : 1;
    return n;
}

void Tweens::Update() {
    // Tweens created by callbacks during this pass start next frame.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (tweens_[i].dead) continue;
        if (tweens_[i].hasOwner && tweens_[i].owner.expired()) {
            tweens_[i].dead = true;
            continue;
        }
        const double elapsed = Now(tweens_[i].realtime) - tweens_[i].start - tweens_[i].delay;
        if (tweens_[i].isCall) {
            if (elapsed + kSlack >= 0) {
                // Marked dead and its function moved out first, because the call may add tweens
                // and relocate this entry.
                tweens_[i].dead = true;
                auto fn = std::move(tweens_[i].onComplete);
                if (fn) fn();
            }
            continue;
        }
        if (elapsed + kSlack < 0) continue;
        Tween& t = tweens_[i];
        // A zero or negative duration ends on the first pass after the delay and never reaches the
        // division below.
        bool legDone = t.duration <= 0 || elapsed + kSlack >= t.duration;
        float p = legDone ? 1.0f : static_cast<float>(std::max(0.0, elapsed) / t.duration);
        p = std::min(p, 1.0f);
        // The way back retraces the same curve: 0.25 into a reversed leg is eased at 0.75.
        float k = ApplyEase(t.ease, t.reversed ? 1.0f - p : p);
        float v = t.from + (t.to - t.from) * k;
        auto update = t.onUpdate;  // the callback may create tweens (and so move this one)
        bool loopOn = t.loops != 0;
        if (legDone && loopOn) {
            t.reversed = !t.reversed;
            t.start = Now(t.realtime);
            t.delay = 0;
            if (t.loops > 0) --t.loops;
        } else if (legDone) {
            t.dead = true;
        }
        int id = t.id;
        if (update) update(v);
        // The reference t may dangle after update, so the entry is searched by id; Find would not
        // do, as it skips dead ones.
        if (legDone && !loopOn) {
            for (auto& d : tweens_) {
                if (d.id == id) {
                    auto fn = std::move(d.onComplete);
                    if (fn) fn();
                    break;
                }
            }
        }
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
}

}  // namespace engine
