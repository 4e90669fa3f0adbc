// Load driver for the room server: rooms of four bot players on 127.0.0.1, each bot writing its
// runner's stream 50 times a second; the server relays every value to the three others. Prints the
// relay latency (sender's write to a receiver's read, both on this machine's steady clock), how
// much arrived, and the server's CPU and memory. Bounded in time; stops by itself.
//
//   roomserver_load [--rooms N] [--hz H] [--seconds S] [--frames F] [--server-cpu C]
//                   [--drivers N] [--driver-cpus 6,7,8] [--driver-sleep]
//                   [--server PATH] [--settings FILE]
//
// The server is the real zipfoot-roomserver, started as a child pinned to one core; the bots are
// ENet peers speaking the wire protocol, spread over driver threads that may run on every other
// core (or on --driver-cpus). A driver polls its socket without sleeping while the streams run:
// on loopback the server would otherwise pay for waking it on every datagram, which a real
// client on the network never costs it (--driver-sleep to sleep between values anyway). The
// share of time the busiest driver spent at work is printed: near 100 % it, not the server, is
// what holds the figures back.
#include <enet/enet.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/RoomProtocol.h"

using namespace engine;
using namespace engine::roomproto;
using Clock = std::chrono::steady_clock;

namespace {

// The driver threads hold these settings by reference, so main fills in everything, the default
// core list included, before it starts them.
struct Options {
    int rooms = 1000;
    double hz = 50;
    double seconds = 20;
    int frames = 10;  // entries of the frame table in each value
    int serverCpu = 14;
    int drivers = 8;
    std::vector<int> driverCpus;  // empty: every core but the server's
    bool driverSleeps = false;
    std::string server, settings;
};

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void PinTo(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::vector<int> ParseCpus(const std::string& s) {
    std::vector<int> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::atoi(item.c_str()));
    return out;
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    // The process name sits in parentheses and may itself hold blanks or a ')', so fields are
    // counted from the last one. That makes the state letter f[0], utime f[11] and stime f[12].
    // With 100 ticks a second, 250 and 50 ticks give 3.0 s.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    const auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::stringstream rest(all.substr(close + 2));
    std::string field;
    std::vector<std::string> f;
    while (rest >> field) f.push_back(field);
    if (f.size() < 13) return 0;
    return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long StatusKb(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return 0;
}

// Port 0 makes the kernel pick a free port, which ENet reads back into the host's address.
// Destroying the host frees it for the server to bind. Returns 0 when no host could be made.
int FreeUdpPort() {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = 0;
    ENetHost* h = enet_host_create(&a, 1, 1, 0, 0);
    if (!h) return 0;
    const int port = h->address.port;
    enet_host_destroy(h);
    return port;
}

// ---- the bots

enum class Phase { Connect, Create, Join, Stream, Done };

// One simulated player, touched by its own driver thread alone. ENet's peer->data points back at
// it, so the vector of bots must not be resized once connecting has begun.
struct Bot {
    ENetPeer* peer = nullptr;
    bool welcomed = false, joined = false, creator = false;
    std::int32_t actor = 0;
    int others = 0;  // players in its room besides itself: each value it sends should reach them
    std::int64_t nextSend = 0;
    std::int32_t frame = 0;
};

// What main and the drivers tell each other: main writes the phase and the measured window, the
// drivers add to the counters, and main waits on welcomed and joined before it moves the phase on.
struct Shared {
    std::atomic<int> phase{static_cast<int>(Phase::Connect)};
    std::atomic<int> welcomed{0}, joined{0}, failures{0};
    std::atomic<std::int64_t> measureFrom{0}, measureTo{0};
};

struct DriverResult {
    // One bin per microsecond, 0 to 200000; the last also takes everything slower than 200 ms.
    std::vector<std::uint32_t> histogramUs = std::vector<std::uint32_t>(200001, 0);
    std::uint64_t sent = 0, expected = 0, received = 0;
    std::size_t valueBytes = 0;
    double cpuSeconds = 0;   // this driver's, over the measured span
    double busySeconds = 0;  // in turns of its loop that sent or received something
};

// As the server does: big socket buffers and no packet throttle, so that the driver loses
// nothing of its own accord.
void Unthrottle(ENetPeer* p) {
    // With a deceleration of 0 the throttle can't fall when round trips lengthen, so ENet doesn't
    // start discarding unreliable packets.
    enet_peer_throttle_configure(p, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

// Queues a message, which leaves with the next service or flush of the host. Without the
// unreliable-fragment flag ENet would send a value too big for one datagram as reliable fragments,
// and their resending would show up as latency.
void Send(ENetPeer* p, const std::vector<std::uint8_t>& bytes, Channel ch) {
    ENetPacket* pk = enet_packet_create(
        bytes.data(), bytes.size(),
        ch == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    // ENet takes over the packet only when the send succeeds; otherwise it has to be freed here.
    if (enet_peer_send(p, static_cast<enet_uint8>(ch), pk) != 0) enet_packet_destroy(pk);
}

// Body of one driver thread, with all its bots on one ENet host and so one socket. Each turn of
// the loop opens more connections, does the one-time work of a new phase, sends the values that
// are due and handles what came in. The bots' login runs in that last part: connect leads to
// Hello, Joined to CreateObject.
void Drive(const std::vector<int>& cpus, int firstBot, int bots, int port, const Options& opt,
           Shared& shared, DriverResult& out) {
    PinTo(cpus);
    ENetHost* host = enet_host_create(nullptr, static_cast<std::size_t>(bots), kChannelCount, 0, 0);
    if (!host) {
        shared.failures += bots;
        return;
    }
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 4 << 20);
    double cpuFrom = -1;
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    addr.port = static_cast<enet_uint16>(port);
    std::vector<Bot> bot(static_cast<std::size_t>(bots));
    // Counted across all drivers, bots 0, 4, 8 and so on open the rooms: one creator for every
    // three joiners.
    for (int i = 0; i < bots; ++i)
        bot[static_cast<std::size_t>(i)].creator = (firstBot + i) % 4 == 0;
    std::size_t connecting =
        0;  // bots connect 20 at a time, so that no handshake is lost in a burst
    const auto period = static_cast<std::int64_t>(1e9 / opt.hz);
    Phase seen = Phase::Connect;
    ENetEvent ev;
    while (true) {
        const auto phase = static_cast<Phase>(shared.phase.load());
        if (phase == Phase::Done) break;
        const std::int64_t start = NowNs();
        // Until main sets the window, measureFrom is INT64_MAX and this can't fire. The second
        // reading comes in the first turn at or past the end, for which main's 300 ms wait leaves
        // time.
        if (cpuFrom < 0 && start >= shared.measureFrom) cpuFrom = ThreadCpuSeconds();
        if (cpuFrom >= 0 && out.cpuSeconds == 0 && start >= shared.measureTo)
            out.cpuSeconds = ThreadCpuSeconds() - cpuFrom;
        for (int k = 0; k < 20 && connecting < bot.size(); ++k, ++connecting) {
            Bot& b = bot[connecting];
            b.peer = enet_host_connect(host, &addr, kChannelCount, 0);
            if (!b.peer) {
                ++shared.failures;
                continue;
            }
            b.peer->data = &b;
            // The 0 keeps ENet's default retry limit. The raised times, 30 s at least and 60 s at
            // most, keep a stalling server from losing its bots at once.
            enet_peer_timeout(b.peer, 0, 30000, 60000);
        }
        // Done once per driver for each change of phase. Joiners wait for their own phase, so that
        // there are open rooms to put them in.
        if (phase != seen) {
            seen = phase;
            for (std::size_t i = 0; i < bot.size(); ++i) {
                Bot& b = bot[i];
                if (!b.peer) continue;
                if (phase == Phase::Create && b.creator)
                    Send(b.peer,
                         Encode(MsgType::CreateRoom, CreateRoom{4, kFlagOpen | kFlagVisible}),
                         Channel::Reliable);
                if (phase == Phase::Join && !b.creator)
                    Send(b.peer, Encode(MsgType::JoinRandom, JoinRandom{}), Channel::Reliable);
                if (phase == Phase::Stream) {
                    // Every bot on its own phase within the period, as independent games would be.
                    b.nextSend = NowNs() + static_cast<std::int64_t>(i) * period /
                                               static_cast<std::int64_t>(bot.size());
                }
            }
        }
        std::int64_t nextDue = start + 200'000;  // outside streaming: a look every 0.2 ms
        bool worked = false;
        if (phase == Phase::Stream) {
            // Read once for the whole pass and used as the stamp in its values, so the time spent
            // encoding for earlier bots counts as latency.
            const std::int64_t now = NowNs();
            nextDue = now + period;
            for (auto& b : bot) {
                if (!b.joined) continue;
                if (now < b.nextSend) {
                    nextDue = std::min(nextDue, b.nextSend);
                    continue;
                }
                // Steps from the planned time, not from now, so a late turn doesn't lower the
                // rate: a bot that is behind sends one value per turn until it has caught up.
                b.nextSend += period;
                NetFrameTable table;
                // A sliding window: at frame 7 with 10 entries the keys are 7 to 16, and in the
                // next value 8 to 17.
                for (int f = 0; f < opt.frames; ++f)
                    table.emplace_hint(table.end(), b.frame + f, 0.14f);
                ++b.frame;
                // The stamp travels as two 32-bit integers, high half first. The low one may turn
                // negative: 0x180000000 goes out as 1 and -2147483648.
                const auto data =
                    EncodeValues({static_cast<std::int32_t>(now >> 32),
                                  static_cast<std::int32_t>(now & 0xffffffff), table});
                out.valueBytes = data.size();
                Send(b.peer,
                     Encode(MsgType::Stream,
                            StreamMsg{b.actor * engine::kViewsPerActor + 1, 0, data}),
                     Channel::Stream);
                // The receiving side tests the stamp against the same window, so a value sent just
                // before the end still counts when it arrives after it.
                if (now >= shared.measureFrom && now < shared.measureTo) {
                    ++out.sent;
                    out.expected += static_cast<std::uint64_t>(b.others);
                }
                nextDue = std::min(nextDue, b.nextSend);
                worked = true;
            }
        }
        // With a timeout of 0 this never blocks. It writes out what was queued above and reads the
        // socket; enet_host_check_events below only hands out events already gathered.
        int r = enet_host_service(host, &ev, 0);
        worked = worked || r > 0;
        while (r > 0) {
            Bot* b = static_cast<Bot*>(ev.peer->data);
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                Unthrottle(ev.peer);
                Send(ev.peer, Encode(MsgType::Hello, Hello{"1.1", "LoadBot"}), Channel::Reliable);
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                ++shared.failures;
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                const std::int64_t now = NowNs();
                auto d = Decode({ev.packet->data, ev.packet->dataLength});
                if (d && d->type == MsgType::StreamRelay) {
                    auto values = DecodeValues(std::get<StreamMsg>(d->message).data);
                    if (values && values->size() == 3) {
                        // Goes through unsigned because widening a negative low half directly
                        // would set all the upper bits and spoil the high half. 1 and -2147483648
                        // join to 0x180000000 again.
                        const auto hi =
                            static_cast<std::uint32_t>(std::get<std::int32_t>((*values)[0]));
                        const auto lo =
                            static_cast<std::uint32_t>(std::get<std::int32_t>((*values)[1]));
                        const std::int64_t sentAt =
                            static_cast<std::int64_t>(static_cast<std::uint64_t>(hi) << 32 | lo);
                        if (sentAt >= shared.measureFrom && sentAt < shared.measureTo) {
                            // Whole microseconds: 1,234,567 ns lands in bin 1234. The clamp keeps
                            // the index inside the histogram.
                            const auto us =
                                std::clamp<std::int64_t>((now - sentAt) / 1000, 0, 200000);
                            ++out.histogramUs[static_cast<std::size_t>(us)];
                            ++out.received;
                        }
                    }
                } else if (d && d->type == MsgType::Welcome && b && !b->welcomed) {
                    // The flag lets a repeated Welcome count once, since main compares the counter
                    // with the number of bots.
                    b->welcomed = true;
                    ++shared.welcomed;
                } else if (d && d->type == MsgType::Joined && b && !b->joined) {
                    b->joined = true;
                    b->actor = std::get<Joined>(d->message).actor;
                    // The player list includes the bot itself. The first in a room starts at 0 and
                    // reaches 3 through three PlayerEntered messages; the fourth starts at 3.
                    b->others = static_cast<int>(std::get<Joined>(d->message).players.size()) - 1;
                    ObjectInfo o;
                    // The same view id that the bot's stream values carry later.
                    o.viewId = b->actor * engine::kViewsPerActor + 1;
                    o.templateName = "NetCharacter/Character0";
                    Send(ev.peer, Encode(MsgType::CreateObject, CreateObject{o}),
                         Channel::Reliable);
                    ++shared.joined;
                } else if (d && d->type == MsgType::PlayerEntered && b) {
                    ++b->others;
                } else if (d && d->type == MsgType::PlayerLeft && b) {
                    --b->others;
                } else if (d && d->type == MsgType::RoomFailed) {
                    ++shared.failures;
                }
                // A received packet belongs to the receiver. It is freed here, after the last use
                // of what was decoded from it.
                enet_packet_destroy(ev.packet);
            }
            r = enet_host_check_events(host, &ev);
        }
        enet_host_flush(host);
        // Idle turns are left out: a polling driver burns its core either way, so its CPU time
        // alone wouldn't show how loaded it is.
        if (worked && start >= shared.measureFrom && start < shared.measureTo)
            out.busySeconds += 1e-9 * static_cast<double>(NowNs() - start);
        if (phase == Phase::Stream && !opt.driverSleeps) continue;
        // Until the next value is due or a datagram comes.
        const std::int64_t waitNs = nextDue - NowNs();
        if (waitNs > 0) {
            pollfd fd{host->socket, POLLIN, 0};
            // ppoll takes nanoseconds where poll counts whole milliseconds. The 5 ms cap bounds
            // how late a change of phase is noticed and keeps tv_nsec below the one second it
            // allows.
            const timespec t{0, static_cast<long>(std::min<std::int64_t>(waitNs, 5'000'000))};
            ppoll(&fd, 1, &t, nullptr);
        }
    }
    for (auto& b : bot)
        if (b.peer) enet_peer_disconnect_now(b.peer, 0);
    enet_host_destroy(host);
}

// Until count() reaches target, stands still for 3 s (a few connections failed: the run goes on
// with the others) or `seconds` pass. True when it reached the target.
bool WaitForCount(const std::function<int()>& count, int target, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    int last = -1;
    auto lastMove = Clock::now();
    while (Clock::now() < until) {
        const int now = count();
        if (now >= target) return true;
        if (now != last) {
            last = now;
            lastMove = Clock::now();
        } else if (Clock::now() - lastMove > std::chrono::seconds(3)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Walks the bins until more than q of the samples are passed: with 1000 samples and q 0.5 it stops
// at the bin of the 501st, and bin 1234 comes back as 1.234 ms. With no samples the result is
// 200.001.
double Percentile(const std::vector<std::uint32_t>& h, std::uint64_t total, double q) {
    const auto want = static_cast<std::uint64_t>(q * static_cast<double>(total));
    std::uint64_t acc = 0;
    for (std::size_t us = 0; us < h.size(); ++us) {
        acc += h[us];
        if (acc > want) return static_cast<double>(us) / 1000.0;
    }
    return static_cast<double>(h.size()) / 1000.0;
}

}  // namespace

// Takes the run through its phases in order, then merges and prints the results. The exit status
// is 0 only if all bots were welcomed and joined in time; loss and latency don't alter it.
int main(int argc, char** argv) {
    Options opt;
    opt.server = (std::filesystem::path(argv[0]).parent_path() / "zipfoot-roomserver").string();
    // Options are read in pairs of name and value. A last option without its value gets an empty
    // string, which atoi reads as 0 and the clamp then lifts: --rooms alone means 1 room.
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i], v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--rooms")
            opt.rooms = std::clamp(std::atoi(v.c_str()), 1, 1000);
        else if (a == "--hz")
            opt.hz = std::clamp(std::atof(v.c_str()), 1.0, 100.0);
        else if (a == "--seconds")
            opt.seconds = std::clamp(std::atof(v.c_str()), 1.0, 120.0);
        else if (a == "--frames")
            opt.frames = std::clamp(std::atoi(v.c_str()), 1, 300);
        else if (a == "--server-cpu")
            opt.serverCpu = std::atoi(v.c_str());
        else if (a == "--driver-cpus")
            opt.driverCpus = ParseCpus(v);
        else if (a == "--driver-sleep") {
            opt.driverSleeps = true;
            --i;  // a flag without a value
        } else if (a == "--drivers")
            opt.drivers = std::clamp(std::atoi(v.c_str()), 1, 64);
        else if (a == "--server")
            opt.server = v;
        else if (a == "--settings")
            opt.settings = v;
    }
    enet_initialize();
    const int port = FreeUdpPort();
    const int bots = opt.rooms * 4;
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    // Forked before the drivers start, since a child gets only the thread that called fork.
    const pid_t server = fork();
    if (server == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(opt.serverCpu, &set);
        // The affinity mask survives execv, so the server starts out on this core.
        sched_setaffinity(0, sizeof set, &set);
        const std::string users = std::to_string(std::max(bots, 1));
        // The server's own lines (removals, refusals) go to a log file for a look afterwards.
        const std::string log = "/tmp/roomserver_load." + std::to_string(getpid()) + ".log";
        if (FILE* f = std::freopen(log.c_str(), "w", stderr)) (void)f;
        std::vector<const char*> args = {opt.server.c_str(), "--listen", listen.c_str(),
                                         "--max-users", users.c_str()};
        if (!opt.settings.empty()) {
            args.push_back("--settings");
            args.push_back(opt.settings.c_str());
        }
        args.push_back(nullptr);
        execv(opt.server.c_str(), const_cast<char* const*>(args.data()));
        // Reached only if execv failed; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    Shared shared;
    // Has to precede the drivers: with the initial 0 they would take their first CPU reading at
    // once.
    shared.measureFrom = INT64_MAX;
    if (opt.driverCpus.empty()) {
        const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
        for (int c = 0; c < cpus; ++c)
            if (c != opt.serverCpu) opt.driverCpus.push_back(c);
    }
    const int threads = opt.drivers;
    // Sized once, because each thread keeps a reference to its element.
    std::vector<DriverResult> results(static_cast<std::size_t>(threads));
    std::vector<std::thread> drivers;
    // Rounded up: 1000 rooms on 8 drivers give 500 bots each. 10 rooms on 8 drivers give 8 bots
    // each, and the loop ends after five threads.
    const int perThread = (bots / 4 + threads - 1) / threads * 4;  // whole rooms per thread
    for (int t = 0, first = 0; t < threads && first < bots; ++t, first += perThread) {
        drivers.emplace_back(Drive, std::cref(opt.driverCpus), first,
                             std::min(perThread, bots - first), port, std::cref(opt),
                             std::ref(shared), std::ref(results[static_cast<std::size_t>(t)]));
    }
    bool ok = WaitForCount([&] { return shared.welcomed.load(); }, bots, 60);
    std::printf("connected %d of %d bots\n", shared.welcomed.load(), bots);
    shared.phase = static_cast<int>(Phase::Create);
    // Only creators join in this phase, hence one per room. The wait stands before the && so that
    // it takes place even after an earlier miss.
    ok = WaitForCount([&] { return shared.joined.load(); }, opt.rooms, 30) && ok;
    shared.phase = static_cast<int>(Phase::Join);
    ok = WaitForCount([&] { return shared.joined.load(); }, bots, 30) && ok;
    std::printf("in rooms: %d of %d bots, %d failures\n", shared.joined.load(), bots,
                shared.failures.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // objects created
    const double warmup = 2;
    // The window is set before the phase, so a driver that sees Stream also sees the window.
    // Streams begin at once and run uncounted for the 2 s before measureFrom.
    shared.measureFrom = NowNs() + static_cast<std::int64_t>(warmup * 1e9);
    shared.measureTo = shared.measureFrom + static_cast<std::int64_t>(opt.seconds * 1e9);
    shared.phase = static_cast<int>(Phase::Stream);
    std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
    const double cpu0 = CpuSeconds(server);
    std::this_thread::sleep_for(std::chrono::duration<double>(opt.seconds));
    const double cpu1 = CpuSeconds(server);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last relays arrive
    // Read while the server still runs with its rooms full; after waitpid its /proc entry is gone.
    const long rssKb = StatusKb(server, "VmRSS"), hwmKb = StatusKb(server, "VmHWM");
    shared.phase = static_cast<int>(Phase::Done);
    // After the joins the results can be read without locks. The server is stopped only then, so
    // no driver keeps streaming to a dead one.
    for (auto& d : drivers) d.join();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    std::vector<std::uint32_t> h(200001, 0);
    std::uint64_t sent = 0, expected = 0, received = 0;
    std::size_t valueBytes = 0;
    double driverCpu = 0, busiestDriver = 0;
    for (auto& r : results) {
        driverCpu += r.cpuSeconds;
        busiestDriver = std::max(busiestDriver, r.busySeconds);
        // Percentiles of separate drivers can't be averaged, so the bins are added up and the
        // percentiles taken from the sum.
        for (std::size_t i = 0; i < h.size(); ++i) h[i] += r.histogramUs[i];
        sent += r.sent;
        expected += r.expected;
        received += r.received;
        valueBytes = std::max(valueBytes, r.valueBytes);
    }
    std::printf(
        "%d rooms x 4 bots, %.0f Hz streams of %zu bytes, %.0f s measured, server on cpu %d\n",
        opt.rooms, opt.hz, valueBytes, opt.seconds, opt.serverCpu);
    std::printf(
        "streams sent %llu, relayed values received %llu of %llu expected (%.2f %%)\n",
        static_cast<unsigned long long>(sent), static_cast<unsigned long long>(received),
        static_cast<unsigned long long>(expected),
        expected ? 100.0 * static_cast<double>(received) / static_cast<double>(expected) : 0.0);
    std::printf("relay latency ms: p50 %.3f  p90 %.3f  p99 %.3f  p99.9 %.3f\n",
                Percentile(h, received, 0.5), Percentile(h, received, 0.9),
                Percentile(h, received, 0.99), Percentile(h, received, 0.999));
    // For example, 8 s of CPU in a 20 s window is 40 % of a core; 1000 rooms at 50 Hz send
    // 4,000,000 streams in that time, so 2 us each.
    std::printf(
        "server: %.1f %% of one core, RSS %.1f MB (peak %.1f MB), %.2f us of CPU per stream sent "
        "(three relays each)\n",
        100.0 * (cpu1 - cpu0) / opt.seconds, static_cast<double>(rssKb) / 1024.0,
        static_cast<double>(hwmKb) / 1024.0,
        sent ? 1e6 * (cpu1 - cpu0) / static_cast<double>(sent) : 0.0);
    // The fair figure when the server cannot keep up: its CPU per value that arrived.
    std::printf("server CPU per relayed value received: %.2f us\n",
                received ? 1e6 * (cpu1 - cpu0) / static_cast<double>(received) : 0.0);
    std::printf(
        "drivers: %d threads, %.1f %% of a core in all, the busiest at work %.1f %% of the "
        "time\n",
        threads, 100.0 * driverCpu / opt.seconds, 100.0 * busiestDriver / opt.seconds);
    return ok ? 0 : 1;
}
