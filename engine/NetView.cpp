/*
 * Ties networked objects of a room to game objects. NetObjects listens to the room client's
 * events: a created object is built from its registered template and given a NetView, a destroyed
 * one is removed from the world, and a received call is routed by view id to the handler of that
 * name. Its map holds plain pointers to views owned by their game objects, so each side clears its
 * link to the other when it goes away.
 */
#include "engine/NetView.h"

#include "engine/World.h"

namespace engine {

// Ids below kViewsPerActor are room views, which belong to whichever client is master at the
// moment. Other views belong to their owner, and an owner of 0 matches nobody.
bool NetView::isMine() const {
    if (!client_) return false;
    if (viewId_ < kViewsPerActor) return client_->isMasterClient();
    return ownerActor_ != 0 && ownerActor_ == client_->localActor();
}

void NetView::Call(std::string_view name, CallTarget target, NetArgs args) {
    if (client_) client_->Call(viewId_, name, target, std::move(args));
}

void NetView::SetStream(std::function<void(NetStream&)> serialize) {
    if (!client_) return;
    // Remembers whether a handler is installed, so that OnDestroy only withdraws one that this
    // view has set.
    streamSet_ = static_cast<bool>(serialize);
    client_->SetStreamHandler(viewId_, std::move(serialize));
}

void NetView::Receive(const std::string& name, const NetArgs& args, int senderActor) {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) {
        Log("NetView " + std::to_string(viewId_) + ": no handler for call " + name);
        return;
    }
    auto fn = it->second;  // a handler may replace itself
    fn(args, senderActor);
}

// The stream handler goes first, while client_ is still set. With both pointers cleared, later
// calls to Call or SetStream do nothing.
void NetView::OnDestroy() {
    if (client_ && streamSet_) client_->SetStreamHandler(viewId_, nullptr);
    if (objects_) objects_->Forget(this);
    objects_ = nullptr;
    client_ = nullptr;
}

NetObjects::NetObjects(World& world, RoomClient& client) : world_(world), client_(client) {
    // The destructor removes these subscriptions by position, so the order of the three Add calls
    // must match it.
    subscriptions_.push_back(client_.events.objectCreated.Add([this](const NetObject& o) {
        // An id that already has a view is not built a second time.
        if (!views_.count(o.viewId)) Built(o);
    }));
    subscriptions_.push_back(client_.events.objectDestroyed.Add([this](const NetObject& o) {
        if (NetView* v = Find(o.viewId)) world_.Destroy(&v->gameObject());
    }));
    subscriptions_.push_back(client_.events.callReceived.Add(
        [this](int view, const std::string& name, const NetArgs& args, int sender) {
            if (NetView* v = Find(view))
                v->Receive(name, args, sender);
            else
                world_.log().Log("NetObjects: call " + name + " for unknown view " +
                                 std::to_string(view));
        }));
}

NetObjects::~NetObjects() {
    client_.events.objectCreated.Remove(subscriptions_[0]);
    client_.events.objectDestroyed.Remove(subscriptions_[1]);
    client_.events.callReceived.Remove(subscriptions_[2]);
    // The views can outlive this object; without the reset their OnDestroy would call Forget on a
    // dead pointer.
    for (auto& [id, v] : views_) v->objects_ = nullptr;
}

void NetObjects::RegisterTemplate(std::string name, Builder builder) {
    builders_[std::move(name)] = std::move(builder);
}

GameObject* NetObjects::Create(std::string_view templateName, Vec3 position, Quat rotation,
                               std::vector<std::string> openCalls) {
    // An unknown template is refused before the client is asked, so no networked object is created
    // that could not be built here.
    if (!builders_.count(templateName)) return nullptr;
    auto o = client_.CreateObject(templateName, position, rotation, std::move(openCalls));
    if (!o) return nullptr;
    NetView* v = Find(o->viewId);  // built by the objectCreated event already
    // Null when the builder returned no object, as then no view was entered.
    return v ? &v->gameObject() : nullptr;
}

void NetObjects::Built(const NetObject& o) {
    auto it = builders_.find(o.templateName);
    if (it == builders_.end()) {
        world_.log().Log("NetObjects: no template " + o.templateName);
        return;
    }
    // The view is in place before any behaviour of the object wakes up.
    World::BuildScope scope(world_);
    GameObject* go = it->second(world_, o);
    if (!go) return;
    // Set after the builder has run, and in world space, so the pose holds even if the builder
    // gave the object a parent.
    go->transform().SetPosition(o.position);
    go->transform().SetRotation(o.rotation);
    auto* v = go->AddComponent<NetView>();
    v->objects_ = this;
    v->client_ = &client_;
    v->viewId_ = o.viewId;
    v->ownerActor_ = o.ownerActor;
    views_[o.viewId] = v;
}

// Accepts ids from 1 to kViewsPerActor - 1. No owner is set, since isMine decides by the master
// client for these ids.
NetView* NetObjects::AddRoomView(GameObject* go, int viewId) {
    if (!go || viewId <= 0 || viewId >= kViewsPerActor) return nullptr;
    auto* v = go->AddComponent<NetView>();
    v->objects_ = this;
    v->client_ = &client_;
    v->viewId_ = viewId;
    // A second view with the same id takes over the entry; the earlier one no longer receives
    // calls.
    views_[viewId] = v;
    return v;
}

NetView* NetObjects::Find(int viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second;
}

void NetObjects::Forget(NetView* v) {
    auto it = views_.find(v->viewId_);
    // The pointer is compared as well as the id, so an old view that was replaced does not remove
    // its successor's entry.
    if (it != views_.end() && it->second == v) views_.erase(it);
}

}  // namespace engine
