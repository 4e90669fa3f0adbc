#pragma once
// The World is our small engine instance: objects and scenes, the frame loop with its clocks,
// routines, tweens, input, the random source, the log, and the platform services the game
// reaches through interfaces. Tests make one with a stepped clock and fake services.
//
// One frame: scene loads → pending Starts → input and HTTP completions → fixed steps (with
// trigger events) → Update → routines → tweens → LateUpdate → render → end-of-frame routines →
// end-of-frame hooks (per-frame flags) → destroys.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace engine {

class HttpClient;
class AudioBackend;
class Prefs;
class DeviceClock;
class DeviceInfo;
class RenderBackend;
class LocalNotifications;
class ShareSheet;
class UiSystem;
class Renderer;
class RoomClient;
class NetObjects;
class VideoBackend;
class FileStore;

using SceneBuilder = std::function<void(World&, Scene&)>;

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- frame loop
    // Runs one frame that took `realDeltaSeconds` of real time.
    void RunFrame(double realDeltaSeconds);
    const Time& time() const { return time_; }
    void SetTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
    float timeScale() const { return time_.timeScale; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    void SetApplicationPause(bool paused);
    // Run after all per-frame work of each frame (sound flags and the like).
    Event<>& endOfFrame() { return endOfFrame_; }

    // ---- objects
    // Creates an active object; without a parent it becomes a root of the scene being built,
    // or of the active scene.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Destroys the object and its children at the end of the frame.
    void Destroy(GameObject* go);
    void Destroy(Behaviour* b);
    void DontDestroyOnLoad(GameObject* go);
    GameObject* Find(std::string_view name) const;  // active objects only, as engines do
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // While alive, behaviours added to new objects wait with Awake until the scope ends,
    // so that builders can wire fields first (templates and scene builders use it).
    class BuildScope {
      public:
        explicit BuildScope(World& w) : w_(w) { ++w_.buildDepth_; }
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

      private:
        World& w_;
    };

    // ---- scenes
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const { return builders_.count(std::string(name)) > 0; }
    // Every registered scene's name, in name order.
    std::vector<std::string> SceneNames() const {
        std::vector<std::string> names;
        for (const auto& [name, builder] : builders_) names.push_back(name);
        return names;
    }
    // Loads happen between frames, at the start of the next one.
    void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    void UnloadScene(Scene* scene);
    int sceneCount() const;
    Scene* GetSceneAt(int i) const;
    Scene* GetActiveScene() const { return active_; }
    Scene* GetSceneByName(std::string_view name) const;
    Event<Scene&, LoadSceneMode>& sceneLoaded() { return sceneLoaded_; }
    Event<Scene&>& sceneUnloaded() { return sceneUnloaded_; }

    // ---- routines
    int StartRoutine(const void* owner, Routine r);
    void StopRoutine(int id);
    void StopRoutinesOf(const void* owner);
    int RoutineCount() const;

    // ---- shared facilities
    Tweens& tweens() { return tweens_; }
    Random& random() { return random_; }
    Logger& log() { return log_; }
    const Logger& log() const { return log_; }
    Input& input() { return input_; }
    UiSystem& ui() { return *ui_; }
    Renderer& renderer() { return *renderer_; }

    // ---- platform services (owned by the World; replaced by tests with fakes)
    void SetHttp(std::unique_ptr<HttpClient> h);
    void SetAudio(std::unique_ptr<AudioBackend> a);
    void SetPrefs(std::unique_ptr<Prefs> plain, std::unique_ptr<Prefs> secure);
    void SetClock(std::unique_ptr<DeviceClock> c);
    void SetDevice(std::unique_ptr<DeviceInfo> d);
    void SetRenderer(std::unique_ptr<RenderBackend> r);
    void SetNotifications(std::unique_ptr<LocalNotifications> n);
    void SetShareSheet(std::unique_ptr<ShareSheet> s);
    // The consent service's own store of the TCF values (default: in memory only).
    void SetConsentPrefs(std::unique_ptr<Prefs> p);
    Prefs& consentPrefs() { return *consentPrefs_; }
    // Video playback of local files (null: players that never prepare).
    void SetVideo(std::unique_ptr<VideoBackend> v);
    VideoBackend& video() { return *video_; }
    // The game's own small files (race replays); in memory until set.
    void SetFiles(std::unique_ptr<FileStore> f);
    FileStore& files() { return *files_; }
    // The room service client; polled every frame next to HTTP, it loads the room's scene through
    // LoadScene. NetObjects builds its networked objects in this World.
    void SetNetwork(std::unique_ptr<RoomClient> n);
    RoomClient& network() { return *net_; }
    NetObjects& netObjects() { return *netObjects_; }
    HttpClient& http() { return *http_; }
    AudioBackend* audio() { return audio_.get(); }
    Prefs& plainPrefs() { return *plainPrefs_; }
    Prefs& securePrefs() { return *securePrefs_; }
    DeviceClock& clock() { return *clock_; }
    DeviceInfo& device() { return *device_; }
    RenderBackend* renderBackend() { return render_.get(); }
    LocalNotifications& notifications() { return *notifications_; }
    ShareSheet& shareSheet() { return *shareSheet_; }

    // Internal hooks used by GameObject and Behaviour.
    void OnComponentAttached(Behaviour* b);
    void OnActiveChanged(GameObject* go);
    void OnBehaviourEnabledChanged(Behaviour* b);
    // Takes the object out of its parent's or scene's list; the caller owns it then.
    std::unique_ptr<GameObject> DetachFromOwner(GameObject* go);

  private:
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
        Scene* unload = nullptr;
    };
    void ProcessSceneOps();
    void DoLoad(const std::string& name, LoadSceneMode mode);
    void DoUnload(Scene* s);
    void RunPendingStarts();
    void RunAwakes();
    void ResumeRoutines(bool endOfFrame);
    void CompactRoutines();
    void DestroyNow(GameObject* go);
    // OnDisable and OnDestroy, routines stopped, out of the update lists.
    void Retire(Behaviour* b);
    void NotifyActive(Behaviour* b);
    void FixedStep();
    void CheckTriggers();
    template <class F>
    void ForEachBehaviour(F&& f);
    struct HookList {
        std::vector<Behaviour*> items;
        bool dirty = true;
    };
    template <class F>
    void RunHook(HookList& list, bool Behaviour::*skip, F&& f);
    void MarkHooksDirty();
    void ForEachObject(const std::function<bool(GameObject*)>& f) const;

    Time time_;
    int targetFrameRate_ = 60;
    Tweens tweens_{time_};
    Random random_;
    Logger log_;
    Input input_;
    std::unique_ptr<UiSystem> ui_;

    std::vector<std::unique_ptr<Scene>> scenes_;  // loaded scenes in load order
    std::unique_ptr<Scene> dontDestroy_;
    Scene* active_ = nullptr;
    Scene* building_ = nullptr;
    int nextSceneHandle_ = 1;
    std::map<std::string, SceneBuilder> builders_;
    std::vector<PendingLoad> sceneOps_;
    Event<Scene&, LoadSceneMode> sceneLoaded_;
    Event<Scene&> sceneUnloaded_;
    Event<> endOfFrame_;

    std::vector<Behaviour*> behaviours_;  // creation order; nullptr once destroyed
    HookList fixedHooks_, updateHooks_, lateHooks_;
    std::vector<Behaviour*> pendingAwake_;
    std::vector<Behaviour*> pendingStart_;
    std::vector<GameObject*> destroyQueue_;
    int buildDepth_ = 0;
    std::set<std::pair<const Collider*, const Collider*>> overlaps_;
    std::vector<Collider*> colliders_;  // scratch of CheckTriggers
    int colliderCount_ = 0;             // live colliders; no trigger work without any

    std::vector<std::unique_ptr<RoutineState>> routines_;
    int nextRoutineId_ = 0;

    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<RoomClient> net_;
    std::unique_ptr<NetObjects> netObjects_;  // goes before net_, whose events it listens to
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<Prefs> plainPrefs_, securePrefs_;
    std::unique_ptr<DeviceClock> clock_;
    std::unique_ptr<DeviceInfo> device_;
    std::unique_ptr<RenderBackend> render_;
    std::unique_ptr<LocalNotifications> notifications_;
    std::unique_ptr<ShareSheet> shareSheet_;
    std::unique_ptr<VideoBackend> video_;
    std::unique_ptr<Prefs> consentPrefs_;
    std::unique_ptr<FileStore> files_;
    std::unique_ptr<Renderer> renderer_;
};

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    T* found = nullptr;
    ForEachObject([&](GameObject* go) {
        if (!includeInactive && !go->activeInHierarchy()) return true;
        if (auto* t = go->GetComponent<T>()) {
            found = t;
            return false;
        }
        return true;
    });
    return found;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    ForEachObject([&](GameObject* go) {
        if (!includeInactive && !go->activeInHierarchy()) return true;
        for (auto& c : go->components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return true;
    });
    return out;
}

}  // namespace engine
