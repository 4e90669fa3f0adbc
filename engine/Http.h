#pragma once
// HTTP client seen by the game: form POST and GET with time-outs. Completions are delivered
// on the main thread from Poll(), which the frame loop calls once per frame; no call blocks.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpResponse {
    // false on a connection error, a time-out or any transport failure (no status then).
    bool transportOk = false;
    bool timedOut = false;
    long status = 0;  // HTTP status when transportOk
    std::string body;
    std::string error;  // readable reason when !transportOk
    // The body's length as the server declared it (Content-Length); -1 when it declared none
    // or sent the body encoded, so that a caller can tell a whole body from a cut one.
    long long contentLength = -1;
    bool Ok() const { return transportOk && status >= 200 && status < 300; }
};

using FormFields = std::vector<std::pair<std::string, std::string>>;
using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // URL-encoded form body, fields in the given order.
    virtual void PostForm(const std::string& url, const FormFields& fields, double timeoutSec,
                          HttpCallback done) = 0;
    virtual void Get(const std::string& url, double timeoutSec, HttpCallback done) = 0;
    // Advances transfers and runs the completions of finished ones. Never blocks.
    virtual void Poll() = 0;
    virtual int InFlight() const = 0;
};

// A client for which every request fails at once (no network configured).
std::unique_ptr<HttpClient> MakeOfflineHttpClient();

}  // namespace engine
