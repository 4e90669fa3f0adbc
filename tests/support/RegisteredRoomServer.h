#pragma once
// A real room server on 127.0.0.1 (a free port) that publishes its open rooms in the Redis at
// `redisPort` and sends random joins on to other registered servers, on its own thread.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "services/roomserver/EnetRoomHost.h"
#include "services/roomserver/RoomRegistry.h"

namespace testing_support {

class RegisteredRoomServer {
  public:
    explicit RegisteredRoomServer(int redisPort) : host_(Settings()) {
        std::string error;
        if (!host_.Open(&error)) return;
        roomserver::RegistryOptions o;
        o.redis.port = redisPort;
        o.self = address();
        o.every = std::chrono::milliseconds(50);
        registry_ = std::make_unique<roomserver::RoomRegistry>(o);
        host_.server().SetDirectory(registry_.get());
        thread_ = std::thread([this] { host_.Run(); });
    }
    ~RegisteredRoomServer() {
        host_.Stop();
        if (thread_.joinable()) thread_.join();
        host_.server().SetDirectory(nullptr);
    }
    RegisteredRoomServer(const RegisteredRoomServer&) = delete;
    RegisteredRoomServer& operator=(const RegisteredRoomServer&) = delete;

    int port() const { return host_.port(); }  // 0 when it could not listen
    std::string address() const { return "127.0.0.1:" + std::to_string(host_.port()); }
    roomserver::RoomRegistry& registry() { return *registry_; }

  private:
    static roomserver::RoomServerSettings Settings() {
        roomserver::RoomServerSettings s;
        s.listenHost = "127.0.0.1";
        s.listenPort = 0;
        s.botWaitSec = 0;  // only people in these rooms
        return s;
    }
    roomserver::EnetRoomHost host_;
    std::unique_ptr<roomserver::RoomRegistry> registry_;
    std::thread thread_;
};

}  // namespace testing_support
