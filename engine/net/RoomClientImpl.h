#pragma once
// The room client over any ClientTransport: the state machine, the local room and its objects,
// and the serialisation clock. One per player; main thread only.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/net/ClientTransport.h"

namespace engine {

class RoomClientImpl final : public RoomClient {
  public:
    explicit RoomClientImpl(TransportFactory makeTransport);
    ~RoomClientImpl() override;

    bool Connect(const RoomSettings& settings, std::string_view gameVersion) override;
    void Disconnect() override;
    NetState state() const override { return state_; }
    const std::string& serverAddress() const override { return settings_.serverAddress; }
    void SetPlayerName(std::string name) override;
    const std::string& playerName() const override { return name_; }
    int playersOnline() const override { return playersOnline_; }
    void SetAutomaticallySyncScene(bool on) override { syncScene_ = on; }
    bool automaticallySyncScene() const override { return syncScene_; }
    void SetSceneLoader(std::function<void(const std::string&)> load) override {
        sceneLoader_ = std::move(load);
    }

    bool JoinRandomRoom() override;
    bool CreateRoom(const RoomOptions& options) override;
    bool LeaveRoom() override;
    bool LoadScene(std::string_view name) override;

    const NetRoomInfo* room() const override { return inRoom_ ? &room_ : nullptr; }
    int localActor() const override { return inRoom_ ? actor_ : 0; }
    bool isMasterClient() const override { return inRoom_ && room_.masterActor == actor_; }
    bool SetRoomFlags(bool isOpen, bool isVisible) override;

    std::optional<NetObject> CreateObject(std::string_view templateName, Vec3 position,
                                          Quat rotation,
                                          std::vector<std::string> openCalls) override;
    const NetObject* FindObject(int viewId) const override;
    void Call(int viewId, std::string_view name, CallTarget target, NetArgs args) override;
    void SetStreamHandler(int viewId, std::function<void(NetStream&)> handler) override;

    void Poll(double nowSeconds) override;

  private:
    template <class M>
    void Send(roomproto::MsgType type, const M& m);
    // False when delivery must wait for the next Poll (a scene is loading).
    bool Handle(TransportEvent& e);
    bool HandleMessage(const roomproto::Decoded& d);
    void Lost(int cause);
    void ClearRoom();
    void WriteStreams(double now);
    bool SpeaksFor(int viewId) const;

    TransportFactory makeTransport_;
    std::unique_ptr<ClientTransport> transport_;
    RoomSettings settings_;
    std::string gameVersion_;
    std::string name_;
    NetState state_ = NetState::Idle;
    int playersOnline_ = 0;
    bool syncScene_ = false;
    std::function<void(const std::string&)> sceneLoader_;

    bool inRoom_ = false;
    NetRoomInfo room_;
    int actor_ = 0;
    int nextView_ = 1;
    std::map<int, NetObject> objects_;
    std::map<int, std::function<void(NetStream&)>> streamHandlers_;
    double lastWrite_ = -1e9;
    double connectStarted_ = 0;
    // A random join sent on to another server: connecting there, then joining again (one hop
    // per join, so two servers with stale pictures of each other cannot bounce a player).
    bool hopping_ = false;
    bool hopped_ = false;
    bool Hop(const std::string& address);
    double now_ = 0;

    std::vector<TransportEvent> incoming_;
    std::deque<TransportEvent> backlog_;
    std::vector<std::function<void()>> deferred_;  // raised at the next Poll
};

}  // namespace engine
