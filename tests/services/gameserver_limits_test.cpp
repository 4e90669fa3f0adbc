// The limits every request meets, tried with raw sockets on 127.0.0.1 the way a hostile client
// would: endless chunked bodies, compressed bodies, slow headers, too many connections, floods
// of new players. Each is answered with its own status, counted, and costs the server no memory.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "GameServerHarness.h"

namespace gameserver {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
using testing::Encode;
using testing::ServerHarness;
using testing::Signed;

// A connected socket to 127.0.0.1:port with a receive time-out; closed when it goes.
class RawClient {
  public:
    explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A receive that waits 3 seconds fails, so reading ends even when the server keeps a
        // silent connection open.
        timeval tv{3, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { close(fd_); }
    // A copy would close the same descriptor a second time.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed connection into an error; otherwise SIGPIPE would end the whole test
            // process, and the server does close while tests are still sending.
            ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Whatever arrives until the server closes or the time-out passes (at most 64 KB).
    std::string ReadAll() {
        std::string out;
        char buf[4096];
        while (out.size() < 65536) {
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // A close, the time-out and a reset all end the reading alike, and what came before is
            // kept.
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    std::string StatusLine() {
        // This waits for the close or the time-out, not just for the first line. The result is
        // empty when nothing arrived.
        auto all = ReadAll();
        return all.substr(0, all.find("\r\n"));
    }

  private:
    int fd_;
    bool connected_ = false;
};

// The resident memory of this process (the server runs in it), in KB.
long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // The number follows the 6 characters of the label; stol skips the blanks before it and
        // stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

std::string Head(const std::string& endpoint, const std::string& extra) {
    // Each header in extra must bring its own line end, since the one added here is the blank line
    // that closes the head.
    return "POST /ap/zipfoot/api/" + endpoint +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extra + "\r\n";
}

class GameServerLimitsTest : public ::testing::Test {
  protected:
    void Start(std::function<void(ServerOptions&)> tune = nullptr) {
        // Options are changed before the server starts. That is why tests call Start themselves,
        // each with its own limits.
        if (tune) h_.Tune(std::move(tune));
        h_.Start();
    }
    // Asks the server object directly, so reading the counters opens no connection and works even
    // when the cap is reached.
    json Status() { return json::parse(h_.Server().StatusJson()); }
    // One signed getrank request over its own connection; milliseconds until its reply.
    double TimedRequest(const std::string& uid) {
        httplib::Client c("127.0.0.1", h_.Port());
        // The client connects when it posts, so the measured time includes setting up the
        // connection.
        auto t0 = Clock::now();
        auto res = c.Post("/ap/zipfoot/api/getrank_time.php", Encode(Signed({{"diu", uid}})),
                          "application/x-www-form-urlencoded");
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        EXPECT_TRUE(res && res->status == 200);
        return ms;
    }

    ServerHarness h_{"limits"};
};

TEST_F(GameServerLimitsTest, ChunkedBodyOf100MBIsRefusedWithoutBeingKept) {
    Start();
    RawClient c(h_.Port());
    ASSERT_TRUE(c.connected());
    const long before = ResidentKb();
    ASSERT_TRUE(c.Send(Head("getrank_time.php", "Transfer-Encoding: chunked\r\n")));
    std::string reply;
    // Reads while the main thread is still sending. The server may answer and close in the middle
    // of the body, and a reset caused by later chunks could throw away a reply not yet read.
    std::thread reader([&] { reply = c.StatusLine(); });
    // Chunk sizes are written in hex: 10000 announces the 65,536 bytes that follow.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
    long peak = before;
    std::size_t sent = 0;
    const auto until = Clock::now() + std::chrono::seconds(10);
    // Send fails once the server has closed, which ends the loop early; the byte count and the 10
    // seconds bound it otherwise.
    while (sent < 100u * 1024 * 1024 && Clock::now() < until && c.Send(chunk)) {
        sent += 0x10000;
        // Memory is sampled after every 64 chunks, which is 4 MB.
        if (sent % (4 * 1024 * 1024) == 0) peak = std::max(peak, ResidentKb());
    }
    // The reader writes the reply, so it must be joined before the reply is compared.
    reader.join();
    EXPECT_EQ(reply, "HTTP/1.1 413 Payload Too Large");
    EXPECT_LT(peak - before, 4 * 1024) << "KB grown while " << sent << " bytes were sent";
    EXPECT_EQ(Status()["http"]["bodyTooLarge"], 1);

    // Announced with a length, it is refused before the body is read.
    RawClient d(h_.Port());
    // Only the head is sent, without a single byte of body, so the refusal has to come from the
    // announced length.
    ASSERT_TRUE(d.Send(Head("getrank_time.php", "Content-Length: 104857600\r\n")));
    EXPECT_EQ(d.StatusLine(), "HTTP/1.1 413 Payload Too Large");
}

TEST_F(GameServerLimitsTest, CompressedBodiesAreRefused) {
    Start();
    auto uid = h_.NewUser();
    const std::string body = Encode(Signed({{"diu", uid}}));
    // The last entry names gzip second, so the whole list in the header has to be looked at, not
    // just its first coding.
    for (const char* coding : {"gzip", "br", "deflate", "identity, gzip"}) {
        RawClient c(h_.Port());
        ASSERT_TRUE(c.Send(Head("getrank_time.php",
                                std::string("Content-Encoding: ") + coding +
                                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
                           body));
        EXPECT_EQ(c.StatusLine(), "HTTP/1.1 415 Unsupported Media Type") << coding;
    }
    EXPECT_EQ(Status()["http"]["compressedBody"], 4);
    EXPECT_EQ(Status()["api"]["answered"], 1) << "only the new player reached the API";
}

TEST_F(GameServerLimitsTest, SlowClientsDelayNoOneAndAreCutAtTheDeadline) {
    Start([](ServerOptions& o) { o.requestDeadlineMs = 1500; });
    auto uid = h_.NewUser();
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawClient>(h_.Port()));
        // The head breaks off inside a header name, so the server has no complete request to
        // answer.
        ASSERT_TRUE(slow.back()->Send("POST /ap/zipfoot/api/getrank_time.php HTTP/1.1\r\nHo"));
    }
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) ms.push_back(TimedRequest(uid));
    std::sort(ms.begin(), ms.end());
    // The middle of the five sorted times, so one or two slow requests do not fail the test.
    EXPECT_LT(ms[2], 100.0) << "median of five requests beside 200 slow clients";
    // A byte now and then does not keep a request alive past its deadline.
    const auto t0 = Clock::now();
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The byte only lengthens the unfinished header name, so the request is still incomplete.
        slow[0]->Send("s");
    }
    EXPECT_EQ(slow[0]->StatusLine(), "HTTP/1.1 408 Request Timeout");
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2500));
    // Reading until each connection ends waits for the server to cut it, so the count below is
    // taken after all 200 are gone.
    for (std::size_t i = 1; i < slow.size(); ++i) slow[i]->ReadAll();
    EXPECT_EQ(Status()["http"]["deadlineExpired"], 200);
}

TEST_F(GameServerLimitsTest, PipelinedRequestsAreAllAnsweredInOrder) {
    Start();
    auto uid = h_.NewUser();
    // Gives the player a time, so that the rank replies below have a rank of 1 to show.
    h_.Call("entryrank_time.php", {{"diu", uid}, {"score_time", "15000"}});
    std::string requests;
    for (int i = 0; i < 3; ++i) {
        const std::string body = Encode(Signed({{"diu", uid}}));
        requests +=
            Head("getrank_time.php", "Content-Length: " + std::to_string(body.size()) + "\r\n") +
            body;
    }
    // The fourth request has no signed fields but is still due a 200. Its Connection: close makes
    // the server end the connection, so ReadAll need not wait for the time-out.
    requests += Head("getrank_time.php", "Content-Length: 0\r\nConnection: close\r\n");
    RawClient c(h_.Port());
    ASSERT_TRUE(c.Send(requests));  // all four in one piece
    const std::string all = c.ReadAll();
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        at = all.find("HTTP/1.1 200 OK", at);
        ASSERT_NE(at, std::string::npos) << "reply " << i << " of:\n" << all;
        // Steps past the start of this reply, so the next search cannot find it again and the
        // check for a fifth begins after the fourth.
        at += 1;
    }
    EXPECT_EQ(all.find("HTTP/1.1", at), std::string::npos) << "no fifth reply";
    EXPECT_NE(all.find("\"userrank\":1"), std::string::npos);
    EXPECT_NE(all.find("Connection: close"), std::string::npos) << "the last one ends it";
}

TEST_F(GameServerLimitsTest, AReplyLargerThanTheSocketTakesIsSentWholeToASlowReader) {
    Start();
    const std::string big(6 * 1024 * 1024, 'z');
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is asked for.
    std::ofstream(h_.Dir() / "adorder" / "big.txt") << big;
    RawClient c(h_.Port());
    ASSERT_TRUE(c.Send("GET /ap/adorder/big.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server's send fills up
    std::string all;
    char buf[65536];
    // ReadAll stops at about 64 KB, so this reply of 6 MB needs its own loop.
    for (;;) {
        ssize_t n = recv(c.fd(), buf, sizeof buf, 0);
        if (n <= 0) break;
        all.append(buf, static_cast<std::size_t>(n));
    }
    auto body = all.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(all.substr(0, all.find("\r\n")), "HTTP/1.1 200 OK");
    // The 4 is the blank line between head and body, found as two line ends.
    EXPECT_EQ(all.size() - body - 4, big.size());
    // And the server still answers others meanwhile and after.
    EXPECT_FALSE(h_.NewUser().empty());
}

TEST_F(GameServerLimitsTest, ConnectionsBeyondTheCapAreTurnedAway) {
    Start([](ServerOptions& o) { o.maxConnections = 3; });
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawClient>(h_.Port()));
    const auto until = Clock::now() + std::chrono::seconds(5);
    // A connect can succeed before the server has taken the connection, so the test waits until it
    // counts all three; otherwise the extra one might not be the one over the cap.
    while (Status()["connections"]["open"] != 3 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    RawClient extra(h_.Port());
    // Nothing was sent on this connection: the refusal comes without a request.
    EXPECT_EQ(extra.StatusLine(), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(Status()["connections"]["refusedOverCap"], 1);
    held.clear();  // room again once they go
    const auto again = Clock::now() + std::chrono::seconds(5);
    // The server notices the closed sockets a little later, and until then a new connection could
    // still be over the cap.
    while (Status()["connections"]["open"] != 0 && Clock::now() < again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(h_.NewUser().empty());
}

TEST_F(GameServerLimitsTest, NewPlayerFloodFromOneAddressIsRefused) {
    Start([](ServerOptions& o) {
        o.newUserBurst = 5;
        // At 0.01 per second a further player would be allowed after 100 seconds, so none is
        // during the test.
        o.newUsersPerSecond = 0.01;
    });
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(h_.NewUser().empty());
    int status = 0;
    // PostBody is used for the sixth player because it also gives the HTTP status, 429, next to
    // the errcd.
    auto r = h_.PostBody("newuid.php",
                         Encode(Signed({{"os", "a"}, {"dvname", "b"}, {"lang_jp", "0"}})), &status);
    EXPECT_EQ(status, 429);
    EXPECT_EQ(r.value("errcd", -1), kTooMany);
    // The refused request left no row behind.
    EXPECT_EQ(h_.Query("SELECT COUNT(*) FROM users"), 5);
    EXPECT_EQ(Status()["api"]["refused"]["tooManyNewUsers"], 1);
    // Other endpoints are not limited.
    EXPECT_EQ(h_.Call("getrank_time.php", {{"diu", "1"}}).value("errcd", -1), 0);
}

}  // namespace
}  // namespace gameserver
