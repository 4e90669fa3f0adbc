// A client for a game run without any network: every request fails, delivered on the next Poll()
// like a real failure, so callers take the same path as when the server is unreachable.
#include <deque>

#include "engine/Http.h"

namespace engine {

namespace {

class OfflineHttpClient final : public HttpClient {
  public:
    void PostForm(const std::string&, const FormFields&, double, HttpCallback done) override {
        pending_.push_back(std::move(done));
    }
    void Get(const std::string&, double, HttpCallback done) override {
        pending_.push_back(std::move(done));
    }
    void Poll() override {
        // Polled every frame: an idle poll must not build (and allocate) an empty queue.
        if (pending_.empty()) return;
        std::deque<HttpCallback> due;
        due.swap(pending_);
        HttpResponse failure;
        failure.error = "offline";
        for (auto& done : due) {
            if (done) done(failure);
        }
    }
    int InFlight() const override { return static_cast<int>(pending_.size()); }

  private:
    std::deque<HttpCallback> pending_;
};

}  // namespace

std::unique_ptr<HttpClient> MakeOfflineHttpClient() {
    return std::make_unique<OfflineHttpClient>();
}

}  // namespace engine
