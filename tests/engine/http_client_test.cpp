// The curl client against a tiny local server on 127.0.0.1, plus the offline and scripted clients.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/Http.h"
#include "engine/http/CurlHttpClient.h"
#include "engine/http/FakeHttpClient.h"
#include "services/gameserver/Form.h"
#include "services/gameserver/HttpLib.h"
#include "support/LoopbackPort.h"

namespace engine {
namespace {

// Runs the client's frame loop until done() or 10 s pass.
template <class Done>
bool PollUntil(HttpClient& client, Done done) {
    // The steady clock keeps the deadline in place when the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asks once more, so a completion that ran in the last Poll() still counts even if the
    // deadline passed meanwhile.
    return done();
}

// An HTTP server on a port of its own, listening on a second thread. Handlers run outside the test
// thread, so the last request and the gate flag are touched only under mutex_. The constructor
// returns once the server is running, so a test can send requests at once.
class LocalServer {
  public:
    LocalServer() {
        http_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            lastBody_ = req.body;
            lastType_ = req.get_header_value("Content-Type");
            res.set_content(req.body, "text/plain");
        });
        http_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("こんにちは", "text/plain; charset=utf-8");
        });
        http_.Get("/video", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'v'), "video/mp4");
        });
        http_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            // A chunked reply carries no Content-Length, which is what the test of an undeclared
            // length needs. The 9 is the length of "in pieces", and done() ends the body.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                sink.write("in pieces", 9);
                sink.done();
                return true;
            });
        });
        http_.Get("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"errcd":0})", "application/json");
        });
        http_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Must stay well above the 0.3 s timeout of the request that uses this route.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        http_.Get("/gate", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // The predicate covers both an early and a spurious wake-up. The gate never closes
            // again, so requests made after OpenGate() pass straight through.
            gateCv_.wait(lock, [this] { return gateOpen_; });
            res.set_content("through", "text/plain");
        });
        // Binding happens before the thread starts, so port_ is settled before Url() can be called
        // and needs no lock.
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: a handler still waiting at the gate would keep the listening thread from
    // finishing, so the gate opens before stop() and join(). The join is required too, because
    // destroying a joinable std::thread ends the process.
    ~LocalServer() {
        OpenGate();
        http_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string LastBody() {
        std::lock_guard lock(mutex_);
        return lastBody_;
    }
    std::string LastType() {
        std::lock_guard lock(mutex_);
        return lastType_;
    }
    void OpenGate() {
        {
            // The flag changes under the mutex so that a handler cannot test it, miss the
            // notification and then sleep for good.
            std::lock_guard lock(mutex_);
            gateOpen_ = true;
        }
        gateCv_.notify_all();
    }

  private:
    httplib::Server http_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable gateCv_;
    bool gateOpen_ = false;
    std::string lastBody_;
    std::string lastType_;
};

// Each test gets a fresh server and client. Members are destroyed in reverse order, so the client
// goes first while its server is still running.
class CurlClientTest : public ::testing::Test {
  protected:
    LocalServer server_;
    std::unique_ptr<HttpClient> client_ = MakeCurlHttpClient();
};

TEST_F(CurlClientTest, PostSendsFieldsInOrderAndEncoded) {
    const FormFields fields = {{"diu", "123"},
                               {"lbname", "ゆうた & co"},
                               {"eq", "a=b"},
                               {"plus", "1+1"},
                               {"empty", ""},
                               {"pct", "100%"},
                               {"rand", "0f8fad5b-d9cb-469f-a165-70867728950e"}};
    std::optional<HttpResponse> got;
    client_->PostForm(server_.Url("/echo"), fields, 5.0, [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PollUntil(*client_, [&] { return got.has_value(); }));
    ASSERT_TRUE(got->Ok()) << got->error;
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(server_.LastType(), "application/x-www-form-urlencoded");
    // A space becomes %20 and a literal plus becomes %2B, so the two cannot be confused. The empty
    // field keeps its name and equals sign, and the hyphens of the last value stay as they are.
    EXPECT_EQ(server_.LastBody(),
              "diu=123&lbname=%E3%82%86%E3%81%86%E3%81%9F%20%26%20co&eq=a%3Db&plus=1%2B1&empty="
              "&pct=100%25&rand=0f8fad5b-d9cb-469f-a165-70867728950e");
    // Decoded on the other side, every value and the order come back unchanged.
    auto decoded = gameserver::ParseForm(server_.LastBody());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, fields);
}

TEST_F(CurlClientTest, GetDeliversBodyOnlyFromPoll) {
    std::optional<HttpResponse> got;
    client_->Get(server_.Url("/hello"), 5.0, [&](const HttpResponse& r) { got = r; });
    EXPECT_EQ(client_->InFlight(), 1);
    // Leaves the local server ample time to answer, so the check below is about delivery and not
    // about a reply that is still on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(got) << "completions must wait for Poll()";
    ASSERT_TRUE(PollUntil(*client_, [&] { return got.has_value(); }));
    EXPECT_TRUE(got->Ok());
    EXPECT_EQ(got->body, "こんにちは");
    EXPECT_EQ(client_->InFlight(), 0);
}

TEST_F(CurlClientTest, TheDeclaredLengthComesWithAPlainBodyButNotAnEncodedOne) {
    std::optional<HttpResponse> video, text;
    client_->Get(server_.Url("/video"), 5.0, [&](const HttpResponse& r) { video = r; });
    client_->Get(server_.Url("/hello"), 5.0, [&](const HttpResponse& r) { text = r; });
    ASSERT_TRUE(PollUntil(*client_, [&] { return video.has_value() && text.has_value(); }));
    ASSERT_TRUE(video->Ok()) << video->error;
    EXPECT_EQ(video->body.size(), 5000u);
    EXPECT_EQ(video->contentLength, 5000);
    // The local server compresses text for curl: the length it declares is not the body's.
    ASSERT_TRUE(text->Ok()) << text->error;
    // -1 stands for no usable length, the same value a chunked reply gives.
    EXPECT_EQ(text->contentLength, -1);
}

TEST_F(CurlClientTest, ABodyWithoutADeclaredLengthSaysSo) {
    std::optional<HttpResponse> got;
    client_->Get(server_.Url("/chunked"), 5.0, [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PollUntil(*client_, [&] { return got.has_value(); }));
    ASSERT_TRUE(got->Ok()) << got->error;
    EXPECT_EQ(got->body, "in pieces");
    EXPECT_EQ(got->contentLength, -1);
}

// A server that declares more than it sends and hangs up: the answer is a failure, never a
// short body passed off as whole.
TEST(CurlCutShortTest, ABodyCutShortIsATransportFailure) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is zero, so the system picks a free one; getsockname() below reads back
    // which.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::thread server([listener] {
        const int c = accept(listener, nullptr, nullptr);
        if (c < 0) return;
        char buf[2048];
        (void)!recv(c, buf, sizeof buf, 0);
        // Declares 1000 bytes and sends 10, after which the thread closes the connection.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly ten..";
        (void)!send(c, reply.data(), reply.size(), 0);
        close(c);
    });
    auto client = MakeCurlHttpClient();
    std::optional<HttpResponse> got;
    client->Get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/video.mp4", 5.0,
                [&](const HttpResponse& r) { got = r; });
    // The result is only stored here and asserted after the join. An ASSERT that returned earlier
    // would destroy a joinable thread and end the whole test program.
    const bool answered = PollUntil(*client, [&] { return got.has_value(); });
    server.join();
    close(listener);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(got->Ok());
    EXPECT_FALSE(got->transportOk);
}

// transportOk says that a reply arrived, while Ok() also depends on its status. A 500 therefore
// passes the first and fails the second, and the body stays available to the caller.
TEST_F(CurlClientTest, ErrorStatusIsNotOkButKeepsBody) {
    std::optional<HttpResponse> got;
    client_->Get(server_.Url("/error"), 5.0, [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PollUntil(*client_, [&] { return got.has_value(); }));
    EXPECT_TRUE(got->transportOk);
    EXPECT_EQ(got->status, 500);
    EXPECT_FALSE(got->Ok());
    EXPECT_EQ(got->body, R"({"errcd":0})");
}

TEST_F(CurlClientTest, TimeOutIsReported) {
    std::optional<HttpResponse> got;
    // 0.3 s against a route that takes 1.5 s. A timeout counts as a transport failure and is told
    // apart by timedOut.
    client_->Get(server_.Url("/slow"), 0.3, [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PollUntil(*client_, [&] { return got.has_value(); }));
    EXPECT_FALSE(got->transportOk);
    EXPECT_TRUE(got->timedOut);
    EXPECT_FALSE(got->Ok());
    EXPECT_FALSE(got->error.empty());
}

TEST_F(CurlClientTest, ConnectionRefusedFailsCleanly) {
    std::optional<HttpResponse> got;
    std::string url =
        "http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()) + "/x";
    client_->PostForm(url, {{"a", "1"}}, 5.0, [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PollUntil(*client_, [&] { return got.has_value(); }));
    EXPECT_FALSE(got->transportOk);
    EXPECT_FALSE(got->timedOut);
    // With no HTTP reply at all the status stays 0.
    EXPECT_EQ(got->status, 0);
    EXPECT_FALSE(got->error.empty());
    EXPECT_EQ(client_->InFlight(), 0);
}

// Even a request that cannot start must not call back from inside Get(), so callers never have to
// expect re-entry there. The counter also shows that the failure is delivered exactly once.
TEST_F(CurlClientTest, MalformedUrlFailsOnPollNotInline) {
    int calls = 0;
    HttpResponse got;
    client_->Get("nota://url", 5.0, [&](const HttpResponse& r) {
        ++calls;
        got = r;
    });
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(PollUntil(*client_, [&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(got.transportOk);
}

TEST_F(CurlClientTest, PollReturnsWhileTheServerIsStillWorking) {
    // The server holds the reply until we open the gate: if Poll() waited for the transfer this
    // test could not get past the loop below.
    std::optional<HttpResponse> got;
    client_->Get(server_.Url("/gate"), 10.0, [&](const HttpResponse& r) { got = r; });
    // 50 rounds with a 2 ms sleep, at least 100 ms of polling with the reply held back.
    for (int frame = 0; frame < 50; ++frame) {
        client_->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(got);
    EXPECT_EQ(client_->InFlight(), 1);
    server_.OpenGate();
    ASSERT_TRUE(PollUntil(*client_, [&] { return got.has_value(); }));
    EXPECT_EQ(got->body, "through");
}

TEST_F(CurlClientTest, ManyRequestsInFlightAndCompletionsMayStartMore) {
    int done = 0;
    for (int i = 0; i < 10; ++i) {
        // The completion takes i by value, since the loop has moved on by the time it runs. The
        // one for i == 0 starts another request from inside Poll(), which makes 10 + 1 = 11
        // completions in all.
        client_->PostForm(
            server_.Url("/echo"), {{"i", std::to_string(i)}}, 5.0, [&, i](const HttpResponse& r) {
                EXPECT_EQ(r.body, "i=" + std::to_string(i));
                ++done;
                if (i == 0) {
                    client_->Get(server_.Url("/hello"), 5.0, [&](const HttpResponse&) { ++done; });
                }
            });
    }
    EXPECT_EQ(client_->InFlight(), 10);
    ASSERT_TRUE(PollUntil(*client_, [&] { return done == 11; }));
    EXPECT_EQ(client_->InFlight(), 0);
}

TEST_F(CurlClientTest, DestroyingWithTransfersInFlightRunsNoCompletion) {
    bool called = false;
    client_->Get(server_.Url("/gate"), 10.0, [&](const HttpResponse&) { called = true; });
    client_->Poll();
    // The gate is still shut, so the transfer cannot have finished when the client is destroyed.
    // Opening it afterwards only lets the handler return.
    client_.reset();
    server_.OpenGate();
    EXPECT_FALSE(called);
}

TEST(OfflineClientTest, EveryRequestFailsOnTheNextPoll) {
    auto client = MakeOfflineHttpClient();
    int failures = 0;
    auto count = [&](const HttpResponse& r) {
        EXPECT_FALSE(r.transportOk);
        EXPECT_FALSE(r.Ok());
        ++failures;
    };
    client->PostForm("http://127.0.0.1:1/x", {{"a", "b"}}, 6.0, count);
    client->Get("http://127.0.0.1:1/y", 10.0, count);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(client->InFlight(), 2);
    // One Poll() fails both requests; neither callback ran while the requests were being made.
    client->Poll();
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(client->InFlight(), 0);
}

TEST(FakeClientTest, RecordsRequestsAndDeliversScriptedAnswersOnPoll) {
    FakeHttpClient fake;
    std::vector<std::string> order;
    fake.PostForm("http://h/a", {{"x", "1"}, {"y", ""}}, 6.0,
                  [&](const HttpResponse& r) { order.push_back("a:" + r.body); });
    fake.Get("http://h/b", 10.0,
             [&](const HttpResponse& r) { order.push_back(r.timedOut ? "b:timeout" : "b"); });
    ASSERT_EQ(fake.Count(), 2u);
    EXPECT_EQ(fake.Requests()[0].method, "POST");
    EXPECT_EQ(fake.Requests()[0].Keys(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(fake.Requests()[0].Field("y"), "");
    // A field that was not sent gives no value, unlike "y" above, which was sent empty.
    EXPECT_FALSE(fake.Requests()[0].Field("z"));
    EXPECT_EQ(fake.Requests()[1].timeoutSec, 10.0);
    EXPECT_EQ(fake.InFlight(), 2);

    // Answers go by request index and in any order. Reply() only queues the answer; the callback
    // runs in the next Poll(), so order is still empty two lines down.
    EXPECT_TRUE(fake.Reply(1, FakeHttpClient::TimedOut()));
    EXPECT_FALSE(fake.Reply(1, FakeHttpClient::TimedOut()));  // answered once only
    EXPECT_TRUE(order.empty());
    fake.Poll();
    EXPECT_EQ(order, (std::vector<std::string>{"b:timeout"}));
    // Request 1 already has its answer, so this one goes to request 0, the only one left. The
    // second call finds nothing waiting and returns false.
    EXPECT_TRUE(fake.ReplyNext(FakeHttpClient::Json("{}")));
    EXPECT_FALSE(fake.ReplyNext(FakeHttpClient::Json("{}")));
    fake.Poll();
    EXPECT_EQ(order, (std::vector<std::string>{"b:timeout", "a:{}"}));
    EXPECT_EQ(fake.InFlight(), 0);
}

TEST(FakeClientTest, ResponderAnswersAutomatically) {
    FakeHttpClient fake;
    fake.SetResponder([](const FakeHttpClient::Request& r) -> std::optional<HttpResponse> {
        // No value from the responder leaves the request open, so after the Poll() one request is
        // still in flight.
        if (r.url.ends_with("/wait")) return std::nullopt;
        return FakeHttpClient::Status(500, "oops");
    });
    long status = 0;
    bool waited = false;
    fake.Get("http://h/now", 1.0, [&](const HttpResponse& r) { status = r.status; });
    fake.Get("http://h/wait", 1.0, [&](const HttpResponse&) { waited = true; });
    fake.Poll();
    EXPECT_EQ(status, 500);
    EXPECT_FALSE(waited);
    EXPECT_EQ(fake.InFlight(), 1);
}

}  // namespace
}  // namespace engine
