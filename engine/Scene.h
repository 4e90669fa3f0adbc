/*
 * Owns a scene's root objects and hands out plain pointers to them, while World and GameObject, as
 * friends, can reach the list and the load flags directly.
 */
#pragma once
// A loaded scene: a name and its root objects.
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

class Scene {
  public:
    Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> GetRootGameObjects() const {
        std::vector<GameObject*> out;
        // A root awaiting destruction stays in roots_ but is skipped here: with three roots, one
        // of them pending, this returns two while rootCount() gives three.
        for (auto& r : roots_)
            if (!r->destroyPending()) out.push_back(r.get());
        return out;
    }
    std::size_t rootCount() const { return roots_.size(); }

  private:
    friend class World;
    friend class GameObject;
    std::string name_;
    int handle_;
    bool loaded_ = false;
    bool unloadPending_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
