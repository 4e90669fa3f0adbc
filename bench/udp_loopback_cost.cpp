// What the kernel alone charges for a UDP datagram on 127.0.0.1, on this machine: the CPU of one
// thread sending datagrams to four other sockets, and of one thread receiving them, one system
// call per datagram as ENet does and in batches of 32 (sendmmsg/recvmmsg) for comparison. On
// loopback the sender also pays for the delivery into the receiver's queue, and for waking the
// receiver when it sleeps (in a virtual machine that is a costly interrupt between cores); so
// the send is timed against receivers that poll without sleeping, as remote clients would cost
// nothing, and against sleeping ones.
//
// From these it prints the floor of the room relay: every stream value is one datagram in and
// three out, so R rooms of four at H Hz cost R*4*H*(recv + 3*send) of kernel CPU a second
// before any of the server's own work.
//
//   udp_loopback_cost [--cpu C] [--count N] [--bytes B] [--rooms R] [--hz H]
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPeers = 4;
constexpr int kBatch = 32;

void PinTo(int cpu, bool only) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    for (int c = 0; c < cpus; ++c)
        if ((c == cpu) == only) CPU_SET(c, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

int LoopbackSocket(sockaddr_in* bound) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int buffer = 4 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    socklen_t len = sizeof *bound;
    getsockname(s, reinterpret_cast<sockaddr*>(bound), &len);
    return s;
}

// Reads everything that comes on `s` until told to stop, sleeping in poll or never.
void Drain(int s, bool sleeps, const std::atomic<bool>& stop) {
    std::vector<char> buf(2048);
    while (!stop) {
        pollfd fd{s, POLLIN, 0};
        if (sleeps && poll(&fd, 1, 20) <= 0) continue;
        while (recv(s, buf.data(), buf.size(), 0) >= 0) {
        }
    }
}

// CPU of the sending thread per datagram, `batch` datagrams a call.
double SendCost(int cpu, int count, int bytes, int batch, bool receiversSleep) {
    std::vector<int> peers(kPeers);
    std::vector<sockaddr_in> to(kPeers);
    for (int i = 0; i < kPeers; ++i) peers[i] = LoopbackSocket(&to[i]);
    std::atomic<bool> stop{false};
    std::vector<std::thread> drains;
    for (int i = 0; i < kPeers; ++i)
        drains.emplace_back([&, i] {
            PinTo(cpu, false);
            Drain(peers[i], receiversSleep, stop);
        });
    PinTo(cpu, true);
    sockaddr_in self{};
    const int s = LoopbackSocket(&self);
    std::vector<char> payload(static_cast<std::size_t>(bytes), 7);
    std::vector<iovec> io(kBatch);
    std::vector<mmsghdr> msgs(kBatch);
    int sent = 0;
    const double cpu0 = ThreadCpu();
    while (sent < count) {
        const int n = std::min(batch, count - sent);
        for (int k = 0; k < n; ++k) {
            io[k] = {payload.data(), payload.size()};
            msgs[k] = {};
            msgs[k].msg_hdr.msg_iov = &io[k];
            msgs[k].msg_hdr.msg_iovlen = 1;
            msgs[k].msg_hdr.msg_name = &to[static_cast<std::size_t>((sent + k) % kPeers)];
            msgs[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        }
        if (batch == 1)
            sendmsg(s, &msgs[0].msg_hdr, 0);
        else
            sendmmsg(s, msgs.data(), static_cast<unsigned>(n), 0);
        sent += n;
        // A short rest now and then, so that the receivers keep up and nothing is dropped.
        if (sent % 256 < n) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const double cpu1 = ThreadCpu();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    for (auto& d : drains) d.join();
    for (int p : peers) close(p);
    close(s);
    return 1e6 * (cpu1 - cpu0) / count;
}

// CPU of the receiving thread per datagram, as ENet reads: wait, then read until empty.
double ReceiveCost(int cpu, int count, int bytes, int batch, long* received) {
    sockaddr_in at{};
    const int s = LoopbackSocket(&at);
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < kPeers; ++i)
        senders.emplace_back([&] {
            PinTo(cpu, false);
            const int out = socket(AF_INET, SOCK_DGRAM, 0);
            std::vector<char> payload(static_cast<std::size_t>(bytes), 7);
            for (int n = 0; n < count / kPeers && !stop; ++n) {
                sendto(out, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&at),
                       sizeof at);
                if (n % 64 == 63) std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            close(out);
        });
    PinTo(cpu, true);
    std::vector<char> buf(static_cast<std::size_t>(kBatch) * 2048);
    std::vector<iovec> io(kBatch);
    std::vector<mmsghdr> msgs(kBatch);
    long got = 0;
    const double cpu0 = ThreadCpu();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got < count && std::chrono::steady_clock::now() < until) {
        pollfd fd{s, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) {
            if (got > 0) break;  // the senders are done
            continue;
        }
        while (true) {
            int n = 0;
            if (batch == 1) {
                n = recv(s, buf.data(), 2048, 0) >= 0 ? 1 : 0;
            } else {
                for (int k = 0; k < kBatch; ++k) {
                    io[k] = {buf.data() + static_cast<std::size_t>(k) * 2048, 2048};
                    msgs[k] = {};
                    msgs[k].msg_hdr.msg_iov = &io[k];
                    msgs[k].msg_hdr.msg_iovlen = 1;
                }
                n = std::max(0, recvmmsg(s, msgs.data(), kBatch, 0, nullptr));
            }
            if (n == 0) break;
            got += n;
        }
    }
    const double cpu1 = ThreadCpu();
    stop = true;
    for (auto& t : senders) t.join();
    close(s);
    *received = got;
    return got ? 1e6 * (cpu1 - cpu0) / static_cast<double>(got) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int cpu = 14, count = 200000, bytes = 130, rooms = 1000;
    double hz = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const char* v = argv[i + 1];
        if (a == "--cpu")
            cpu = std::atoi(v);
        else if (a == "--count")
            count = std::clamp(std::atoi(v), 1000, 2000000);
        else if (a == "--bytes")
            bytes = std::clamp(std::atoi(v), 1, 1400);
        else if (a == "--rooms")
            rooms = std::clamp(std::atoi(v), 1, 100000);
        else if (a == "--hz")
            hz = std::clamp(std::atof(v), 1.0, 1000.0);
    }
    const double send1 = SendCost(cpu, count, bytes, 1, false);
    const double sendN = SendCost(cpu, count, bytes, kBatch, false);
    const double sendAsleep = SendCost(cpu, count, bytes, 1, true);
    long got1 = 0, gotN = 0;
    const double recv1 = ReceiveCost(cpu, count, bytes, 1, &got1);
    const double recvN = ReceiveCost(cpu, count, bytes, kBatch, &gotN);
    std::printf("loopback UDP, %d-byte datagrams, cpu %d:\n", bytes, cpu);
    std::printf("  send: %.2f us each (sendmsg), %.2f us each (sendmmsg of %d)\n", send1, sendN,
                kBatch);
    std::printf("  send to receivers that sleep in poll: %.2f us each (sendmsg)\n", sendAsleep);
    std::printf(
        "  receive: %.2f us each (recv, %ld read), %.2f us each (recvmmsg of %d, %ld read)\n",
        recv1, got1, recvN, kBatch, gotN);
    const double values = rooms * 4 * hz;
    std::printf(
        "relay floor for %d rooms x 4 x %.0f Hz (%.0f values in, %.0f datagrams out a second):\n"
        "  %.2f cores with one call per datagram, %.2f cores in batches, before any user code\n",
        rooms, hz, values, 3 * values, values * (recv1 + 3 * send1) / 1e6,
        values * (recvN + 3 * sendN) / 1e6);
    return 0;
}
