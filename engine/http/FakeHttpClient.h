#pragma once
// A scripted HttpClient for unit tests of game code: it records every request, and the test
// decides each answer. Answers reach the completions only on Poll(), as with a real client.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Http.h"

namespace engine {

class FakeHttpClient final : public HttpClient {
  public:
    struct Request {
        std::string method;  // "POST" or "GET"
        std::string url;
        FormFields fields;  // empty for GET
        double timeoutSec = 0;
        bool answered = false;

        // Value of the first field named key, or empty when absent.
        std::optional<std::string> Field(const std::string& key) const {
            for (const auto& [k, v] : fields) {
                if (k == key) return v;
            }
            return std::nullopt;
        }
        std::vector<std::string> Keys() const {
            std::vector<std::string> keys;
            for (const auto& kv : fields) keys.push_back(kv.first);
            return keys;
        }
    };

    // Answers built for tests.
    static HttpResponse Status(long status, std::string body) {
        HttpResponse r;
        r.transportOk = true;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static HttpResponse Json(std::string body) { return Status(200, std::move(body)); }
    static HttpResponse ConnectionFailed() {
        HttpResponse r;
        r.error = "connection refused";
        return r;
    }
    static HttpResponse TimedOut() {
        HttpResponse r;
        r.timedOut = true;
        r.error = "timed out";
        return r;
    }

    // When set, each new request is answered at once (delivered on the next Poll()) by the
    // responder's result; an empty result leaves the request waiting for Reply().
    void SetResponder(std::function<std::optional<HttpResponse>(const Request&)> responder) {
        responder_ = std::move(responder);
    }

    void PostForm(const std::string& url, const FormFields& fields, double timeoutSec,
                  HttpCallback done) override {
        Add({"POST", url, fields, timeoutSec, false}, std::move(done));
    }
    void Get(const std::string& url, double timeoutSec, HttpCallback done) override {
        Add({"GET", url, {}, timeoutSec, false}, std::move(done));
    }

    void Poll() override {
        std::deque<std::pair<HttpCallback, HttpResponse>> due;
        due.swap(due_);
        for (auto& [done, response] : due) {
            if (done) done(response);
        }
    }
    int InFlight() const override {
        int waiting = 0;
        for (const auto& r : requests_) waiting += r.answered ? 0 : 1;
        return waiting + static_cast<int>(due_.size());
    }

    const std::vector<Request>& Requests() const { return requests_; }
    const Request& Last() const { return requests_.back(); }
    std::size_t Count() const { return requests_.size(); }

    // Answers request number index (0 = first ever made). False when already answered.
    bool Reply(std::size_t index, HttpResponse response) {
        if (index >= requests_.size() || requests_[index].answered) return false;
        requests_[index].answered = true;
        due_.emplace_back(std::move(callbacks_[index]), std::move(response));
        return true;
    }
    // Answers the oldest request still waiting. False when none waits.
    bool ReplyNext(HttpResponse response) {
        for (std::size_t i = 0; i < requests_.size(); ++i) {
            if (!requests_[i].answered) return Reply(i, std::move(response));
        }
        return false;
    }

  private:
    void Add(Request request, HttpCallback done) {
        requests_.push_back(std::move(request));
        callbacks_.push_back(std::move(done));
        if (responder_) {
            if (auto answer = responder_(requests_.back())) {
                Reply(requests_.size() - 1, std::move(*answer));
            }
        }
    }

    std::vector<Request> requests_;
    std::vector<HttpCallback> callbacks_;
    std::deque<std::pair<HttpCallback, HttpResponse>> due_;
    std::function<std::optional<HttpResponse>(const Request&)> responder_;
};

}  // namespace engine
