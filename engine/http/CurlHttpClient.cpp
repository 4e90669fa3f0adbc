/*
 * Runs HTTP requests side by side on one libcurl multi handle. PostForm and Get both go through
 * Begin, which sets up an easy handle and files it in transfers_ with the buffers curl writes to;
 * a request that cannot start goes to failed_ instead. Data moves only inside Poll, which gathers
 * the finished and failed requests and then calls their completions on the calling thread. The
 * client therefore makes no progress unless Poll is called regularly.
 */
#include "engine/http/CurlHttpClient.h"

#include <curl/curl.h>

#include <cctype>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace engine {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Works on bytes, not characters, so a UTF-8 "é" becomes %C3%A9. A space becomes %20, not the "+"
// that some form encoders write.
std::string Escape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned matters here: with a signed char, bytes from 0x80 up would give negative indexes
    // into kHex.
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0f]);
        }
    }
    return out;
}

// Called by curl for each piece of the body, possibly many times. Returning any count other than
// the one received would make curl abort the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Notes whether the body came encoded: its declared length is then not the length we hold.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    // curl does not end header lines with a zero, so the length has to come from the arguments.
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "content-encoding:";
    if (line.size() > kName.size()) {
        bool match = true;
        for (std::size_t i = 0; i < kName.size() && match; ++i)
            match = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        if (match && line.substr(kName.size()).find("identity") == std::string_view::npos)
            *static_cast<bool*>(user) = true;
    }
    return size * count;
}

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient() {
        GlobalInit();
        multi_ = curl_multi_init();
    }

    ~CurlHttpClient() override {
        // Completions are not run for transfers cut short by destruction.
        for (auto& [easy, t] : transfers_) {
            // Each easy handle leaves the multi handle before it is freed, and the multi handle
            // goes last. The Transfer objects outlive both, since the map is destroyed after this
            // body.
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        curl_multi_cleanup(multi_);
    }

    void PostForm(const std::string& url, const FormFields& fields, double timeoutSec,
                  HttpCallback done) override {
        Begin(url, &fields, timeoutSec, std::move(done));
    }

    void Get(const std::string& url, double timeoutSec, HttpCallback done) override {
        Begin(url, nullptr, timeoutSec, std::move(done));
    }

    void Poll() override {
        int running = 0;
        if (!transfers_.empty()) curl_multi_perform(multi_, &running);
        // Collect first, then run completions: a completion may start new requests.
        std::vector<std::pair<HttpCallback, HttpResponse>> finished;
        // Requests that never started are delivered first, ahead of the transfers that finished in
        // this poll.
        while (!failed_.empty()) {
            finished.push_back(std::move(failed_.front()));
            failed_.pop_front();
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The message belongs to curl and is invalid once the handle is removed, so the handle
            // and the result code are copied out before that.
            CURL* easy = msg->easy_handle;
            auto it = transfers_.find(easy);
            if (it == transfers_.end()) continue;
            auto& t = *it->second;
            HttpResponse r;
            CURLcode code = msg->data.result;
            if (code == CURLE_OK) {
                r.transportOk = true;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
                curl_off_t declared = -1;
                curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
                // -1 means unknown: either the server declared no length, or the body was decoded,
                // so that comparing the declared length with body.size() would mislead.
                r.contentLength = t.encoded ? -1 : static_cast<long long>(declared);
                r.body = std::move(t.body);
            } else {
                r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
                // The buffer holds curl's detailed text when there is one; otherwise the general
                // text for the code is used. It lives in the Transfer, so it must be read before
                // the erase below.
                r.error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
            }
            finished.emplace_back(std::move(t.done), std::move(r));
            // The order counts: curl still holds pointers into the Transfer until the easy handle
            // is freed, so the map entry goes last. After that, `t` is dangling.
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
            transfers_.erase(it);
        }
        // All finished entries have left transfers_ and failed_ by now, so a completion sees
        // InFlight without them, and a request it starts waits for a later Poll.
        for (auto& [done, response] : finished) {
            if (done) done(response);
        }
    }

    int InFlight() const override { return static_cast<int>(transfers_.size() + failed_.size()); }

  private:
    struct Transfer {
        std::string body;
        bool encoded = false;  // a Content-Encoding other than identity came with the body
        HttpCallback done;
        char errorText[CURL_ERROR_SIZE] = {};
    };

    void Begin(const std::string& url, const FormFields* fields, double timeoutSec,
               HttpCallback done) {
        CURL* easy = multi_ ? curl_easy_init() : nullptr;
        if (!easy) {
            Fail(std::move(done), "cannot create a transfer");
            return;
        }
        // Allocated on its own so that its address stays fixed: curl keeps pointers to body,
        // encoded and errorText while the map may rehash.
        auto t = std::make_unique<Transfer>();
        t->done = std::move(done);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Limits the whole transfer, connecting included: 1.5 seconds gives 1500. To curl, 0 means
        // no limit.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSec * 1000.0));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t->body);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReadHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t->encoded);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (fields) {
            std::string form = EncodeForm(*fields);
            // Copied by curl, so the text may go; sends the URL-encoded form content type.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
            // The size has to be set before this call, because curl copies that many bytes right
            // here.
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, form.c_str());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        // On failure the easy handle is freed while its Transfer still exists, and the completion
        // is handed to Fail for the next Poll.
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            curl_easy_cleanup(easy);
            Fail(std::move(t->done), "cannot start the transfer");
            return;
        }
        transfers_.emplace(easy, std::move(t));
    }

    // Never call a completion from inside PostForm/Get: callers expect it on a later Poll().
    void Fail(HttpCallback done, const char* why) {
        HttpResponse r;
        r.error = why;
        failed_.emplace_back(std::move(done), std::move(r));
    }

    CURLM* multi_ = nullptr;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers_;
    // Counted by InFlight until Poll delivers them, so a caller waiting for zero does not miss a
    // failure.
    std::deque<std::pair<HttpCallback, HttpResponse>> failed_;
};

}  // namespace

// The "=" is written even for an empty value, so `out` is never empty after the first field and
// the "&" test holds. Fields a = "1 2" and b = "x&y" give a=1%202&b=x%26y.
std::string EncodeForm(const FormFields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) out.push_back('&');
        out += Escape(key);
        out.push_back('=');
        out += Escape(value);
    }
    return out;
}

std::unique_ptr<HttpClient> MakeCurlHttpClient() {
    return std::make_unique<CurlHttpClient>();
}

}  // namespace engine
