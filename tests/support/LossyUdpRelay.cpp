/*
 * Shuttles datagrams between clients and the server on one background thread that owns all sockets
 * except the front one. Each pass polls the front socket and the per-client sockets, tags what
 * arrived with a due time and a destination, lets a seeded coin drop some, and then sends whatever
 * has come due. Two maps pair each client address with its own upstream socket, one for each
 * direction. The constructor binds and starts the thread; the destructor stops it.
 */
#include "support/LossyUdpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <vector>

namespace testing_support {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

// Packs address and port into one map key: the port fills the low 16 bits, the address the bits
// above. Both stay in network byte order, which is fine because keys are only compared with each
// other.
std::uint64_t Key(const sockaddr_in& a) {
    return static_cast<std::uint64_t>(a.sin_addr.s_addr) << 16 | a.sin_port;
}

struct Datagram {
    std::chrono::steady_clock::time_point due;
    int fromSocket;  // the socket that sends it on
    sockaddr_in to;
    std::vector<char> bytes;
};

}  // namespace

LossyUdpRelay::LossyUdpRelay(int serverPort, double lossRate, int delayMs, std::uint64_t seed)
    : serverPort_(serverPort), lossRate_(lossRate), delayMs_(delayMs), seed_(seed) {
    front_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    // Any failure leaves port_ at 0 and starts no thread; the destructor still closes front_ if it
    // was opened.
    if (front_ < 0 || bind(front_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(front_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
}

LossyUdpRelay::~LossyUdpRelay() {
    stop_ = true;
    // Join before closing, since Run polls and sends on front_ until it returns.
    if (thread_.joinable()) thread_.join();
    if (front_ >= 0) close(front_);
}

void LossyUdpRelay::Run() {
    std::mt19937_64 rng(seed_);
    std::uniform_real_distribution<double> coin(0, 1);
    std::map<std::uint64_t, int> upstreamOf;  // client address → its socket to the server
    std::map<int, sockaddr_in> clientOf;      // that socket → the client's address
    std::deque<Datagram> queue;               // one delay for all, so first in is first due
    const sockaddr_in server = Loopback(serverPort_);
    char buf[65536];

    while (!stop_) {
        std::vector<pollfd> fds{{front_, POLLIN, 0}};
        for (auto& [sock, addr] : clientOf) fds.push_back({sock, POLLIN, 0});
        // The 1 ms limit lets the loop notice stop_ and send due datagrams even when nothing
        // arrives.
        poll(fds.data(), fds.size(), 1);
        const auto now = std::chrono::steady_clock::now();
        const auto due = now + std::chrono::milliseconds(delayMs_);
        for (auto& p : fds) {
            if (!(p.revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                recvfrom(p.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            Datagram d{due, -1, {}, std::vector<char>(buf, buf + n)};
            if (p.fd == front_) {
                auto it = upstreamOf.find(Key(from));
                if (it == upstreamOf.end()) {
                    const int s = socket(AF_INET, SOCK_DGRAM, 0);
                    sockaddr_in any = Loopback(0);
                    // Without a socket the datagram is discarded uncounted, and the client's next
                    // one tries again.
                    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
                        if (s >= 0) close(s);
                        continue;
                    }
                    it = upstreamOf.emplace(Key(from), s).first;
                    clientOf[s] = from;
                }
                d.fromSocket = it->second;
                d.to = server;
            } else {
                d.fromSocket = front_;
                d.to = clientOf[p.fd];
            }
            // The coin lies in [0, 1), so a rate of 0 drops nothing and 1 drops everything. A
            // client whose first datagram is dropped here already has its upstream socket.
            if (coin(rng) < lossRate_) {
                ++dropped_;
                continue;
            }
            queue.push_back(std::move(d));
        }
        // With a delay of 30 ms, a datagram read at 100 ms leaves in the first pass at or after
        // 130 ms.
        while (!queue.empty() && queue.front().due <= now) {
            Datagram& d = queue.front();
            sendto(d.fromSocket, d.bytes.data(), d.bytes.size(), 0,
                   reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
            ++forwarded_;
            queue.pop_front();
        }
    }
    for (auto& [sock, addr] : clientOf) close(sock);
}

}  // namespace testing_support
