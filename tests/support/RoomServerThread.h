#pragma once
// A real room server on 127.0.0.1 (a free port) running on its own thread for one test.
#include <thread>

#include "services/roomserver/EnetRoomHost.h"

namespace testing_support {

class RoomServerThread {
  public:
    explicit RoomServerThread(roomserver::RoomServerSettings settings) : host_(Listen(settings)) {
        std::string error;
        if (host_.Open(&error)) thread_ = std::thread([this] { host_.Run(); });
    }
    ~RoomServerThread() {
        host_.Stop();
        if (thread_.joinable()) thread_.join();
    }
    RoomServerThread(const RoomServerThread&) = delete;
    RoomServerThread& operator=(const RoomServerThread&) = delete;

    int port() const { return host_.port(); }  // 0 when it could not listen
    // Read only after the thread stopped, or for counters whose exact value does not matter.
    const roomserver::RoomServerStats& stats() { return host_.server().stats(); }
    void Stop() {
        host_.Stop();
        if (thread_.joinable()) thread_.join();
    }

  private:
    static roomserver::RoomServerSettings Listen(roomserver::RoomServerSettings s) {
        s.listenHost = "127.0.0.1";
        s.listenPort = 0;
        return s;
    }
    roomserver::EnetRoomHost host_;
    std::thread thread_;
};

}  // namespace testing_support
