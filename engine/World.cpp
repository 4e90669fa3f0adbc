/*
 * Owns the objects, scenes, routines and services of a running game and steps them in a fixed
 * order from RunFrame. Most requests made during a frame are only queued: scene changes wait for
 * ProcessSceneOps, first Starts for RunPendingStarts, and destroyed objects for the end of the
 * frame. Behaviours are owned by their objects, while the World keeps raw pointers to them, which
 * Retire must clear before the memory goes. Hooks can create, disable or destroy things at nearly
 * any point, so the loops here walk by index, fix their length beforehand or move a list out
 * before calling into game code.
 */
#include "engine/World.h"

#include <algorithm>

#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/FileStore.h"
#include "engine/Http.h"
#include "engine/MemoryPrefs.h"
#include "engine/NetView.h"
#include "engine/Network.h"
#include "engine/Notifications.h"
#include "engine/Prefs.h"
#include "engine/ShareSheet.h"
#include "engine/Video.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {}

// Audio, the render backend and the two game Prefs stay null until set, so plainPrefs() and
// securePrefs() need SetPrefs first. Members are built in the order of their declaration: UiSystem
// receives the World before its scenes and services exist and must not use them while it is
// constructed.
World::World()
    : ui_(std::make_unique<UiSystem>(*this)),
      dontDestroy_(std::make_unique<Scene>("DontDestroyOnLoad", 0)),
      http_(MakeOfflineHttpClient()),
      clock_(std::make_unique<SystemClock>()),
      device_(std::make_unique<DesktopDeviceInfo>()),
      notifications_(std::make_unique<NullNotifications>()),
      shareSheet_(std::make_unique<NullShareSheet>()),
      video_(MakeNullVideoBackend()),
      consentPrefs_(std::make_unique<MemoryPrefs>()),
      files_(std::make_unique<MemoryFileStore>()),
      renderer_(std::make_unique<Renderer>(*this)) {
    dontDestroy_->loaded_ = true;
    SetNetwork(MakeOfflineRoomClient());
}

World::~World() {
    // Every object gets its OnDisable/OnDestroy, so singletons let go of their instances; the
    // routines and tweens go first so that no hook resumes into a half-torn world.
    for (auto& r : routines_)
        if (r->root) r->root.destroy();
    routines_.clear();
    tweens_.Clear();
    for (auto& s : scenes_)
        for (auto& r : s->roots_) DestroyNow(r.get());
    for (auto& r : dontDestroy_->roots_) DestroyNow(r.get());
    // OnDisable and OnDestroy may have started routines of their own, so the sweep is repeated
    // before any object is freed.
    for (auto& r : routines_)
        if (r->root) r->root.destroy();
    routines_.clear();
    // The objects are freed only after every hook above has run, so a hook can still reach objects
    // of another scene.
    for (auto& s : scenes_) s->roots_.clear();
    dontDestroy_->roots_.clear();
    scenes_.clear();
}

World::BuildScope::~BuildScope() {
    // Scopes nest, and only the outermost one releases the waiting Awakes. The depth is already 0
    // by then, so an object created inside an Awake is woken at once.
    if (--w_.buildDepth_ == 0) w_.RunAwakes();
}

// ---- services

void World::SetHttp(std::unique_ptr<HttpClient> h) {
    http_ = std::move(h);
}
void World::SetNetwork(std::unique_ptr<RoomClient> n) {
    // The old NetObjects must go while the client it refers to is still alive. A null client is
    // not accepted here, since it is used right after the move.
    netObjects_.reset();
    net_ = std::move(n);
    // LoadScene only queues, so a load asked for during Poll takes place at the start of the next
    // frame.
    net_->SetSceneLoader([this](const std::string& scene) { LoadScene(scene); });
    netObjects_ = std::make_unique<NetObjects>(*this, *net_);
}
void World::SetAudio(std::unique_ptr<AudioBackend> a) {
    audio_ = std::move(a);
}
void World::SetPrefs(std::unique_ptr<Prefs> plain, std::unique_ptr<Prefs> secure) {
    plainPrefs_ = std::move(plain);
    securePrefs_ = std::move(secure);
}
void World::SetClock(std::unique_ptr<DeviceClock> c) {
    // Stored as given: clock() dereferences it without a test, so it must not be null. The same
    // holds for the device.
    clock_ = std::move(c);
}
void World::SetDevice(std::unique_ptr<DeviceInfo> d) {
    device_ = std::move(d);
}
void World::SetRenderer(std::unique_ptr<RenderBackend> r) {
    render_ = std::move(r);
}
void World::SetShareSheet(std::unique_ptr<ShareSheet> s) {
    // Null brings back the do-nothing version, because shareSheet() hands out a reference. The
    // setters below follow the same rule.
    shareSheet_ = s ? std::move(s) : std::make_unique<NullShareSheet>();
}

void World::SetConsentPrefs(std::unique_ptr<Prefs> p) {
    consentPrefs_ = p ? std::move(p) : std::make_unique<MemoryPrefs>();
}

void World::SetVideo(std::unique_ptr<VideoBackend> v) {
    video_ = v ? std::move(v) : MakeNullVideoBackend();
}

void World::SetFiles(std::unique_ptr<FileStore> f) {
    files_ = f ? std::move(f) : std::make_unique<MemoryFileStore>();
}

void World::SetNotifications(std::unique_ptr<LocalNotifications> n) {
    notifications_ = n ? std::move(n) : std::make_unique<NullNotifications>();
}

// ---- objects

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    auto go = std::make_unique<GameObject>(*this, std::move(name));
    // The raw pointer stays good when the owning list grows, as only the unique_ptr moves and not
    // the object.
    GameObject* raw = go.get();
    if (parent) {
        raw->parent_ = parent;
        raw->scene_ = parent->scene_;
        parent->children_.push_back(std::move(go));
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        // Roots go to the scene being built even when another one is active. Before any scene is
        // loaded they land in the persistent scene.
        Scene* s = building_ ? building_ : active_;
        if (!s) s = dontDestroy_.get();
        raw->scene_ = s;
        s->roots_.push_back(std::move(go));
        raw->activeInHierarchy_ = true;
    }
    return raw;
}

std::unique_ptr<GameObject> World::DetachFromOwner(GameObject* go) {
    auto take = [go](std::vector<std::unique_ptr<GameObject>>& v) -> std::unique_ptr<GameObject> {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it->get() == go) {
                // Ownership is taken out before the slot is erased, otherwise the erase would free
                // the object.
                auto p = std::move(*it);
                v.erase(it);
                return p;
            }
        }
        return nullptr;
    };
    // Only the list entry is removed; go keeps its parent and scene pointers. Null comes back when
    // neither list holds it.
    if (go->parent_) return take(go->parent_->children_);
    if (go->scene_) return take(go->scene_->roots_);
    return nullptr;
}

void World::Destroy(GameObject* go) {
    // A child of an object already marked is marked too and so is not queued a second time. A
    // child destroyed before its parent stands earlier in the queue and is freed while the parent
    // still exists.
    if (!go || go->destroyPending_) return;
    // Marked now, removed at the end of the frame; routines stop at once so that nothing of
    // the object runs any more.
    std::function<void(GameObject*)> mark = [&](GameObject* o) {
        o->destroyPending_ = true;
        MarkHooksDirty();
        for (auto& c : o->components_) StopRoutinesOf(c.get());
        for (auto& c : o->children_) mark(c.get());
    };
    mark(go);
    destroyQueue_.push_back(go);
}

void World::Destroy(Behaviour* b) {
    if (!b || b->destroyed_) return;
    // Components are removed at once from the update lists and freed with the object, or at the
    // end of the frame.
    Retire(b);
}

void World::Retire(Behaviour* b) {
    // Set before the hooks, so a Destroy called from OnDisable or OnDestroy returns at once
    // instead of retiring the behaviour twice.
    b->destroyed_ = true;
    MarkHooksDirty();
    // The hooks are paired: OnDisable runs only if OnEnable was delivered, and OnDestroy only if
    // Awake was.
    if (b->enableNotified_) {
        b->enableNotified_ = false;
        b->OnDisable();
    }
    if (b->awoken_) b->OnDestroy();
    // Comes after the hooks so that routines they started for this behaviour are stopped as well.
    StopRoutinesOf(b);
    colliderCount_ -= b->colliderKind_ > 0 ? 1 : 0;
    // The slot is emptied rather than erased, because a loop further up the call stack may be
    // indexing this vector. RunFrame closes the gaps at the end of the frame.
    for (auto& p : behaviours_)
        if (p == b) p = nullptr;
    // A scene unloaded in the same pass that built it frees its behaviours before their Start.
    std::erase(pendingStart_, b);
}

void World::DontDestroyOnLoad(GameObject* go) {
    // The whole tree moves, even when a child is passed, since only roots belong directly to a
    // scene.
    GameObject* root = go->Root();
    if (root->scene_ == dontDestroy_.get()) return;
    auto self = DetachFromOwner(root);
    if (!self) return;
    std::function<void(GameObject*)> setScene = [&](GameObject* o) {
        o->scene_ = dontDestroy_.get();
        for (auto& c : o->children_) setScene(c.get());
    };
    setScene(root);
    dontDestroy_->roots_.push_back(std::move(self));
}

// Visits parents before children, scenes in load order and the persistent scene last, and stops
// altogether when f returns false. An object waiting for destruction is skipped together with its
// children.
void World::ForEachObject(const std::function<bool(GameObject*)>& f) const {
    std::function<bool(GameObject*)> walk = [&](GameObject* o) {
        if (o->destroyPending_) return true;
        if (!f(o)) return false;
        for (std::size_t i = 0; i < o->children_.size(); ++i)
            if (!walk(o->children_[i].get())) return false;
        return true;
    };
    for (auto& s : scenes_)
        for (std::size_t i = 0; i < s->roots_.size(); ++i)
            if (!walk(s->roots_[i].get())) return;
    for (std::size_t i = 0; i < dontDestroy_->roots_.size(); ++i)
        if (!walk(dontDestroy_->roots_[i].get())) return;
}

// With duplicate names the first object in the ForEachObject order wins; inactive objects are
// passed over.
GameObject* World::Find(std::string_view name) const {
    GameObject* found = nullptr;
    ForEachObject([&](GameObject* o) {
        if (o->activeInHierarchy() && o->name() == name) {
            found = o;
            return false;
        }
        return true;
    });
    return found;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    ForEachObject([&](GameObject* o) {
        if (o->activeInHierarchy() && o->tag() == tag) {
            found = o;
            return false;
        }
        return true;
    });
    return found;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    ForEachObject([&](GameObject* o) {
        if (o->activeInHierarchy() && o->tag() == tag) out.push_back(o);
        return true;
    });
    return out;
}

// ---- behaviour life cycle

void World::OnComponentAttached(Behaviour* b) {
    behaviours_.push_back(b);
    // The cast needs a fully constructed object, so this must not be called from the Behaviour
    // constructor, where the derived type is not yet visible.
    b->colliderKind_ = dynamic_cast<Collider*>(b) ? 1 : 0;
    colliderCount_ += b->colliderKind_;
    if (buildDepth_ > 0) {
        pendingAwake_.push_back(b);
        return;
    }
    NotifyActive(b);
}

void World::RunAwakes() {
    // Awake and OnEnable in creation order, once the builder has wired every field.
    auto list = std::move(pendingAwake_);
    // A moved-from vector has no promised content, so it is cleared before an Awake can add to it.
    pendingAwake_.clear();
    for (Behaviour* b : list)
        if (!b->destroyed_) NotifyActive(b);
}

// Compares the state the behaviour should be in with the flags of what it was told, and calls only
// the hooks that are missing. It can therefore be called after any change, and repeated calls with
// nothing changed run no enable or disable hook again.
void World::NotifyActive(Behaviour* b) {
    if (b->destroyed_ || !b->go_) return;
    if (buildDepth_ > 0 && !b->awoken_) return;  // still waiting for its build scope
    const bool active = b->go_->activeInHierarchy() && !b->go_->destroyPending_;
    // Awake needs only an active object, so it runs even for a disabled component, and just once.
    if (active && !b->awoken_) {
        b->awoken_ = true;
        b->Awake();
        if (b->destroyed_) return;
    }
    const bool shouldRun = active && b->enabled_;
    if (shouldRun && !b->enableNotified_) {
        // The flag is set before the hook, so a nested call from OnEnable, for instance one that
        // disables the behaviour, sees the right state and can deliver OnDisable.
        b->enableNotified_ = true;
        MarkHooksDirty();
        b->OnEnable();
        // Switching off and on again before Start leaves wantsStart_ set, so the behaviour is not
        // queued twice.
        if (!b->started_ && !b->wantsStart_) {
            b->wantsStart_ = true;
            pendingStart_.push_back(b);
        }
    } else if (!shouldRun && b->enableNotified_) {
        b->enableNotified_ = false;
        MarkHooksDirty();
        b->OnDisable();
    }
    // Routines end when the object becomes inactive; disabling just the component leaves them
    // running.
    if (!active) StopRoutinesOf(b);
}

void World::OnActiveChanged(GameObject* go) {
    // Indexed because a hook may add components to this object. Only its own components are told,
    // not those of its children.
    for (std::size_t i = 0; i < go->components_.size(); ++i) NotifyActive(go->components_[i].get());
}

void World::OnBehaviourEnabledChanged(Behaviour* b) {
    NotifyActive(b);
}

void World::RunPendingStarts() {
    // Repeats until nothing is queued, so behaviours created inside a Start get theirs in the same
    // call.
    while (!pendingStart_.empty()) {
        auto list = std::move(pendingStart_);
        pendingStart_.clear();
        for (Behaviour* b : list) {
            if (b->destroyed_ || b->started_) continue;
            // Cleared before the test below, or a behaviour that is disabled now could never be
            // queued again by NotifyActive.
            b->wantsStart_ = false;
            if (!b->isActiveAndEnabled()) continue;  // queued again when enabled
            b->started_ = true;
            MarkHooksDirty();
            b->Start();
        }
    }
}

template <class F>
void World::ForEachBehaviour(F&& f) {
    // Behaviours attached during the pass lie beyond n and are not visited.
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b && b->started_ && b->enableNotified_ && !b->go_->destroyPending_) f(b);
    }
}

// The behaviours a hook runs on, rebuilt only after something changed (a start, an enable, a
// destroy, or a behaviour found not to override the hook), so a steady frame walks short lists.
template <class F>
void World::RunHook(HookList& list, bool Behaviour::*skip, F&& f) {
    // The list is rebuilt only on entry. A change made during the pass marks it dirty but leaves
    // the items being walked alone, which is why each one is tested again below.
    if (list.dirty) {
        list.items.clear();
        for (Behaviour* b : behaviours_)
            if (b && b->started_ && b->enableNotified_ && !b->go_->destroyPending_ && !(b->*skip))
                list.items.push_back(b);
        list.dirty = false;
    }
    const std::size_t n = list.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list.items[i];
        // Something earlier in this pass may have switched it off or destroyed it.
        if (b->destroyed_ || !b->enableNotified_ || b->go_->destroyPending_) continue;
        f(b);
        // The skip flag can be found set only after the hook has run once; the next rebuild then
        // leaves this behaviour out.
        if (b->*skip) list.dirty = true;
    }
}

// The lists hold raw pointers and depend on the started, enabled and destroyed states, so each
// change to one of these must come through here. A missed call after a destroy would leave a
// pointer to freed memory in a list.
void World::MarkHooksDirty() {
    fixedHooks_.dirty = updateHooks_.dirty = lateHooks_.dirty = true;
}

void World::SetApplicationPause(bool paused) {
    ForEachBehaviour([paused](Behaviour* b) { b->OnApplicationPause(paused); });
}

// Runs the closing hooks, children before their parent, but frees nothing; the caller drops the
// ownership afterwards. A second call on the same object finds its components already retired and
// calls no hook again.
void World::DestroyNow(GameObject* go) {
    for (std::size_t i = 0; i < go->children_.size(); ++i) DestroyNow(go->children_[i].get());
    for (auto& c : go->components_) {
        if (!c->destroyed_) Retire(c.get());
    }
    // Reads both colliders of a pair, so it must run before they are freed. A pair left behind
    // could also match a new collider at the same address and swallow its enter event.
    std::erase_if(overlaps_, [go](const auto& pr) {
        return &pr.first->gameObject() == go || &pr.second->gameObject() == go;
    });
}

// ---- scenes

void World::RegisterScene(std::string name, SceneBuilder builder) {
    builders_[std::move(name)] = std::move(builder);
}

void World::LoadScene(std::string_view name, LoadSceneMode mode) {
    sceneOps_.push_back({std::string(name), mode, nullptr});
}

void World::UnloadScene(Scene* scene) {
    if (scene) sceneOps_.push_back({"", LoadSceneMode::Additive, scene});
}

int World::sceneCount() const {
    return static_cast<int>(scenes_.size());
}
Scene* World::GetSceneAt(int i) const {
    return i >= 0 && i < sceneCount() ? scenes_[static_cast<std::size_t>(i)].get() : nullptr;
}
Scene* World::GetSceneByName(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->name() == name) return s.get();
    return nullptr;
}

void World::ProcessSceneOps() {
    // Builders and scene events may queue further loads or unloads; these are handled in the same
    // call, after the current batch.
    while (!sceneOps_.empty()) {
        auto ops = std::move(sceneOps_);
        sceneOps_.clear();
        for (auto& op : ops) {
            if (op.unload)
                DoUnload(op.unload);
            else
                DoLoad(op.name, op.mode);
        }
    }
}

void World::DoUnload(Scene* s) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](auto& p) { return p.get() == s; });
    // A scene that is no longer in the list, for example one replaced by an earlier operation of
    // the batch, is ignored.
    if (it == scenes_.end()) return;
    // All trees are marked before any closing hook runs, so a Find made from OnDestroy does not
    // return an object that is about to go.
    for (auto& r : s->roots_) {
        if (!r->destroyPending_) Destroy(r.get());
    }
    for (auto& r : s->roots_) DestroyNow(r.get());
    // Kept alive here until the listeners have run: they get a valid Scene, although GetSceneAt
    // and GetSceneByName no longer return it.
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    owned->loaded_ = false;
    if (active_ == s) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
    // Objects of the scene that were queued for destruction are gone with it.
    std::erase_if(destroyQueue_, [s](GameObject* g) {
        // Climbs to the root and compares its scene. This reads the queued objects, so it has to
        // come before the roots are cleared.
        for (GameObject* o = g; o; o = o->parent()) {
            if (!o->parent()) return o->scene() == s;
        }
        return false;
    });
    sceneUnloaded_.Raise(*owned);
    owned->roots_.clear();
}

void World::DoLoad(const std::string& name, LoadSceneMode mode) {
    auto b = builders_.find(name);
    // Checked before anything is unloaded, so an unknown name leaves the current scenes as they
    // are.
    if (b == builders_.end()) {
        log_.Log("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return;
    }
    if (mode == LoadSceneMode::Single) {
        while (!scenes_.empty()) DoUnload(scenes_.back().get());
    }
    scenes_.push_back(std::make_unique<Scene>(name, nextSceneHandle_++));
    Scene* s = scenes_.back().get();
    s->loaded_ = true;
    // An additive load becomes the active scene only when there is none.
    if (mode == LoadSceneMode::Single || !active_) active_ = s;
    {
        Scene* prev = building_;
        building_ = s;
        // Destroyed at the end of the block, after building_ is restored. The Awakes thus run once
        // the builder is done, and roots they create go to the active scene.
        BuildScope scope(*this);
        b->second(*this, *s);
        building_ = prev;
    }
    // Listeners find the objects awake and enabled, but the Starts queued by this load have not
    // run yet.
    sceneLoaded_.Raise(*s, mode);
}

// ---- routines

int World::StartRoutine(const void* owner, Routine r) {
    auto h = r.Release();
    if (!h) return 0;
    auto st = std::make_unique<RoutineState>();
    st->id = ++nextRoutineId_;
    st->owner = owner;
    st->root = h;
    st->leaf = h;
    st->clock = &time_;
    // Linked before the first resume, because the body runs at once up to its first wait.
    h.promise().state = st.get();
    RoutineState* raw = st.get();
    routines_.push_back(std::move(st));
    raw->running = true;
    raw->leaf.resume();
    raw->running = false;
    int id = raw->id;
    // A routine can finish or be stopped during that first run. The returned id is then nonzero
    // but names nothing alive.
    if (raw->root.done() || raw->stopRequested) {
        raw->root.destroy();
        raw->root = {};
    }
    return id;
}

void World::StopRoutine(int id) {
    for (auto& r : routines_) {
        if (r->id != id || !r->root) continue;
        // A coroutine may only be destroyed while suspended. One that stops itself is therefore
        // flagged, and whoever resumed it destroys the frame after control returns.
        if (r->running) {
            r->stopRequested = true;
        } else {
            r->root.destroy();
            r->root = {};
        }
    }
}

void World::StopRoutinesOf(const void* owner) {
    for (auto& r : routines_) {
        if (r->owner != owner || !r->root) continue;
        if (r->running) {
            r->stopRequested = true;
        } else {
            r->root.destroy();
            r->root = {};
        }
    }
}

int World::RoutineCount() const {
    int n = 0;
    // Finished routines keep an empty slot until CompactRoutines, so only those with a live root
    // count.
    for (auto& r : routines_) n += r->root ? 1 : 0;
    return n;
}

void World::ResumeRoutines(bool endOfFramePhase) {
    // Routines started during the pass are left out; StartRoutine has already run them up to their
    // first wait.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState* r = routines_[i].get();
        if (!r->root || r->running) continue;
        bool ready = false;
        switch (r->wait) {
            case WaitKind::EndOfFrame:
                ready = endOfFramePhase;
                break;
            case WaitKind::NextFrame:
                // A wait registered in frame 10 is ready in frame 11 at the earliest, so one begun
                // in Update does not end in the pass that follows it.
                ready = !endOfFramePhase && r->frameRegistered < time_.frameCount;
                break;
            case WaitKind::GameSeconds:
                // The small slack lets a wait end on the intended frame when the summed frame
                // times fall just short of it.
                ready = !endOfFramePhase && r->frameRegistered < time_.frameCount &&
                        time_.frameTime + 1e-6 >= r->until;
                break;
            case WaitKind::RealSeconds:
                ready = !endOfFramePhase && r->frameRegistered < time_.frameCount &&
                        time_.unscaledTime + 1e-6 >= r->until;
                break;
            case WaitKind::While:
                // The condition is asked at most once per frame, and a missing one ends the wait
                // on the next frame.
                ready = !endOfFramePhase && r->frameRegistered < time_.frameCount &&
                        (!r->whilePred || !r->whilePred());
                break;
            case WaitKind::None:
                ready = !endOfFramePhase;
                break;
        }
        if (!ready) continue;
        // Cleared before resuming, since the routine records its next wait while it runs.
        r->wait = WaitKind::None;
        r->running = true;
        r->leaf.resume();
        r = routines_[i].get();  // the vector may have grown
        r->running = false;
        // The leaf is what gets resumed, but the routine is over only when its root is done.
        if (r->root.done() || r->stopRequested) {
            r->root.destroy();
            r->root = {};
        }
    }
}

void World::CompactRoutines() {
    // Slots are removed only from the end of RunFrame, when no pass is indexing the vector.
    std::erase_if(routines_, [](const std::unique_ptr<RoutineState>& r) { return !r->root; });
}

// ---- physics triggers

void World::CheckTriggers() {
    // Runs every fixed step: the list is reused and each behaviour's type is asked only once,
    // so a step neither allocates nor casts.
    if (colliderCount_ == 0) return;  // most worlds have no colliders at all
    std::vector<Collider*>& colliders = colliders_;
    colliders.clear();
    for (Behaviour* b : behaviours_) {
        if (!b || !b->enableNotified_ || b->go_->destroyPending_) continue;
        if (b->colliderKind_ < 0) b->colliderKind_ = dynamic_cast<Collider*>(b) ? 1 : 0;
        // The static cast is valid because the kind was settled by a dynamic cast.
        if (b->colliderKind_ > 0) colliders.push_back(static_cast<Collider*>(b));
    }
    for (Collider* t : colliders) {
        if (!t->isTrigger) continue;
        Vec3 tmin, tmax;
        t->WorldBounds(tmin, tmax);
        for (Collider* o : colliders) {
            if (o == t || &o->gameObject() == &t->gameObject()) continue;
            Vec3 omin, omax;
            o->WorldBounds(omin, omax);
            // The bounds are closed, so boxes that merely touch count: 0 to 1 and 1 to 2 overlap
            // at 1.
            bool overlap = tmin.x <= omax.x && tmax.x >= omin.x && tmin.y <= omax.y &&
                           tmax.y >= omin.y && tmin.z <= omax.z && tmax.z >= omin.z;
            auto key =
                std::make_pair(static_cast<const Collider*>(t), static_cast<const Collider*>(o));
            if (!overlap) {
                // Forgetting the pair lets a later contact count as a new entry.
                overlaps_.erase(key);
                continue;
            }
            // The insert fails for a pair already known, so the event fires on the first step of a
            // contact and not on those after it.
            if (!overlaps_.insert(key).second) continue;
            for (auto& c : t->gameObject().components_)
                if (c->enableNotified_) c->OnTriggerEnter(*o);
            for (auto& c : o->gameObject().components_)
                if (c->enableNotified_) c->OnTriggerEnter(*t);
        }
    }
}

// ---- the frame

void World::FixedStep() {
    time_.BeginFixedStep();
    RunHook(fixedHooks_, &Behaviour::skipFixed_, [](Behaviour* b) { b->FixedUpdate(); });
    // Follows the FixedUpdates, so the bounds include the movement of this step.
    CheckTriggers();
    time_.EndFixedStep();
}

void World::RunFrame(double realDeltaSeconds) {
    time_.BeginFrame(realDeltaSeconds);

    ProcessSceneOps();
    RunPendingStarts();

    input_.BeginFrame();
    ui_->ProcessInput();
    if (http_) http_->Poll();
    notifications_->Poll();
    net_->Poll(time_.unscaledTime);

    int steps = 0;
    while (time_.FixedStepDue(steps)) {
        FixedStep();
        ++steps;
        // Gives behaviours created in this step their Start before the next step could call
        // FixedUpdate on them.
        RunPendingStarts();
    }
    time_.EndFixedSteps(steps);

    // Needed even after the loop, because input and network handlers may have created behaviours
    // in a frame without a fixed step.
    RunPendingStarts();
    RunHook(updateHooks_, &Behaviour::skipUpdate_, [](Behaviour* b) { b->Update(); });
    ResumeRoutines(false);
    tweens_.Update();
    // Behaviours created by Update, routines or tweens get their Start before LateUpdate in the
    // same frame.
    RunPendingStarts();
    RunHook(lateHooks_, &Behaviour::skipLate_, [](Behaviour* b) { b->LateUpdate(); });

    if (render_) renderer_->Render(*render_);

    ResumeRoutines(true);
    endOfFrame_.Raise();

    // Moved out first: an object destroyed by an OnDestroy hook goes into the emptied queue and is
    // removed at the end of the next frame.
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (GameObject* go : queue) {
        DestroyNow(go);
        DetachFromOwner(go);  // frees it
    }
    CompactRoutines();
    std::erase(behaviours_, nullptr);
}

}  // namespace engine
