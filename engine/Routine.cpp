/*
 * Passes control between nested routines and records what a suspended one waits for. The routines
 * of one chain share a RoutineState: awaiting a child makes it the leaf, finishing it makes the
 * parent the leaf again, and each wait overwrites the state's wait fields.
 */
#include "engine/Routine.h"

namespace engine {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.parent) {
        // Back to the awaiting routine, which goes on in the same resume.
        if (p.state) p.state->leaf = p.parent;
        return p.parent;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    auto& child = h_.promise();
    child.parent = parent;
    child.state = parent.promise().state;
    if (child.state) child.state->leaf = h_;
    return h_;
}

namespace {
void Register(Routine::Handle h, WaitKind kind, double until) {
    RoutineState* s = h.promise().state;
    if (!s) return;
    s->wait = kind;
    s->until = until;
    // Drops the predicate of an earlier WaitWhile, so WaitWhile must store its own after calling
    // this.
    s->whilePred = nullptr;
    s->frameRegistered = s->clock ? s->clock->frameCount : 0;
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    Register(h, WaitKind::NextFrame, 0);
}
void EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    Register(h, WaitKind::EndOfFrame, 0);
}
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    RoutineState* s = h.promise().state;
    // Counts from frameTime because time is the fixed-step clock inside a fixed step: at frameTime
    // 2.0, waiting 0.5 gives until = 2.5.
    Register(h, WaitKind::GameSeconds, (s && s->clock ? s->clock->frameTime : 0) + seconds);
}
void WaitRealtime::await_suspend(Routine::Handle h) const noexcept {
    RoutineState* s = h.promise().state;
    Register(h, WaitKind::RealSeconds, (s && s->clock ? s->clock->unscaledTime : 0) + seconds);
}
void WaitWhile::await_suspend(Routine::Handle h) noexcept {
    Register(h, WaitKind::While, 0);
    if (auto* s = h.promise().state) s->whilePred = std::move(pred);
}

}  // namespace engine
