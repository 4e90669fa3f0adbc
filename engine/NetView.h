#pragma once
// Networked objects in the World: a NetView behaviour carries a view's id and owner, runs the
// calls that arrive for it by name and writes or reads its stream; NetObjects builds the objects
// of the room from templates registered by name, for this player's own creations and for every
// other player's, and destroys them when their owner leaves.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Network.h"

namespace engine {

class World;
class NetObjects;

class NetView : public Behaviour {
  public:
    using CallHandler = std::function<void(const NetArgs& args, int senderActor)>;

    int viewId() const { return viewId_; }
    int ownerActor() const { return ownerActor_; }
    // This game speaks for the view: its own object, or a room view while it is the master.
    bool isMine() const;

    // The handler of calls named `name` on this view (the later one wins).
    void OnCall(std::string name, CallHandler handler) {
        handlers_[std::move(name)] = std::move(handler);
    }
    void Call(std::string_view name, CallTarget target, NetArgs args = {});
    // Writes the stream on the owner, reads it elsewhere.
    void SetStream(std::function<void(NetStream&)> serialize);

    // Runs the handler of an arrived call; unknown names are logged.
    void Receive(const std::string& name, const NetArgs& args, int senderActor);
    void OnDestroy() override;

  private:
    friend class NetObjects;
    NetObjects* objects_ = nullptr;
    RoomClient* client_ = nullptr;
    int viewId_ = 0;
    int ownerActor_ = 0;
    bool streamSet_ = false;
    std::map<std::string, CallHandler, std::less<>> handlers_;
};

class NetObjects {
  public:
    // Builds the object of a template; NetObjects adds the NetView and places it.
    using Builder = std::function<GameObject*(World&, const NetObject&)>;
    NetObjects(World& world, RoomClient& client);
    ~NetObjects();
    NetObjects(const NetObjects&) = delete;
    NetObjects& operator=(const NetObjects&) = delete;

    void RegisterTemplate(std::string name, Builder builder);
    // Creates an object owned by this player on every game in the room; nullptr outside a room
    // or for an unknown template.
    GameObject* Create(std::string_view templateName, Vec3 position, Quat rotation,
                       std::vector<std::string> openCalls = {});
    // Makes a scene object one of the room's own views (id below kViewsPerActor).
    NetView* AddRoomView(GameObject* go, int viewId);
    NetView* Find(int viewId) const;

  private:
    void Built(const NetObject& o);
    void Forget(NetView* v);

    World& world_;
    RoomClient& client_;
    std::map<std::string, Builder, std::less<>> builders_;
    std::map<int, NetView*> views_;
    std::vector<int> subscriptions_;
    friend class NetView;
};

}  // namespace engine
