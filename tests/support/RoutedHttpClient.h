#pragma once
// An HTTP client that sends the requests under one address to a real client and every other one
// to a scripted client: a booted game talks to one real local service while the rest of its
// requests (game server, configuration) stay in the test's hands.
#include <memory>
#include <string>

#include "engine/Http.h"

namespace testing_support {

class RoutedHttpClient final : public engine::HttpClient {
  public:
    RoutedHttpClient(std::string realPrefix, std::unique_ptr<engine::HttpClient> real,
                     std::unique_ptr<engine::HttpClient> rest)
        : prefix_(std::move(realPrefix)), real_(std::move(real)), rest_(std::move(rest)) {}
    void PostForm(const std::string& url, const engine::FormFields& fields, double timeoutSec,
                  engine::HttpCallback done) override {
        For(url).PostForm(url, fields, timeoutSec, std::move(done));
    }
    void Get(const std::string& url, double timeoutSec, engine::HttpCallback done) override {
        For(url).Get(url, timeoutSec, std::move(done));
    }
    void Poll() override {
        real_->Poll();
        rest_->Poll();
    }
    int InFlight() const override { return real_->InFlight() + rest_->InFlight(); }

  private:
    engine::HttpClient& For(const std::string& url) {
        return url.rfind(prefix_, 0) == 0 ? *real_ : *rest_;
    }
    std::string prefix_;
    std::unique_ptr<engine::HttpClient> real_, rest_;
};

}  // namespace testing_support
