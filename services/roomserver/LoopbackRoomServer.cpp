/*
 * Joins a room server to an in-process hub, so a peer's event reaches the server at once and the
 * server's sends go back through the same hub.
 */
#include "services/roomserver/LoopbackRoomServer.h"

#include <chrono>

namespace roomserver {

namespace {
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

LoopbackRoomServer::LoopbackRoomServer(RoomServerSettings settings, std::function<double()> clock,
                                       RoomServer::LogFn log)
    : clock_(clock ? std::move(clock) : std::function<double()>(SteadySeconds)),
      server_(std::move(settings), *this, std::move(log)) {
    hub_.Attach(this);
}

LoopbackRoomServer::~LoopbackRoomServer() {
    // Detached first, while hub_ and server_ still exist.
    hub_.Attach(nullptr);
}

}  // namespace roomserver
