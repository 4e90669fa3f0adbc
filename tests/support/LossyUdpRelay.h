#pragma once
// A UDP relay on 127.0.0.1 between clients and one server that drops a share of the datagrams and
// holds the rest back for a fixed delay, in both directions: the bad network the room service
// must survive. Each client gets its own socket towards the server, so the server still sees one
// address per client.
#include <atomic>
#include <cstdint>
#include <thread>

namespace testing_support {

class LossyUdpRelay {
  public:
    // Forwards to 127.0.0.1:serverPort. lossRate in [0, 1], delay in milliseconds.
    LossyUdpRelay(int serverPort, double lossRate, int delayMs, std::uint64_t seed = 1);
    ~LossyUdpRelay();
    LossyUdpRelay(const LossyUdpRelay&) = delete;
    LossyUdpRelay& operator=(const LossyUdpRelay&) = delete;

    int port() const { return port_; }  // where the clients send; 0 when it could not start
    std::uint64_t dropped() const { return dropped_; }
    std::uint64_t forwarded() const { return forwarded_; }

  private:
    void Run();

    int serverPort_;
    double lossRate_;
    int delayMs_;
    std::uint64_t seed_;
    int front_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> dropped_{0}, forwarded_{0};
    std::thread thread_;
};

}  // namespace testing_support
