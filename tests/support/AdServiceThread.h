#pragma once
// Our advert service on 127.0.0.1 at a free port, with its creatives in a fresh folder; every
// network fills every request at once unless the test says otherwise.
#include <memory>
#include <stdexcept>
#include <string>

#include "services/adservice/AdService.h"
#include "support/TempDir.h"

namespace testing_support {

class AdServiceThread {
  public:
    explicit AdServiceThread(adservice::AdServiceSettings s = Defaults()) : dir_("adservice") {
        s.listenHost = "127.0.0.1";
        s.listenPort = 0;
        s.creativesDir = dir_.path() + "/creatives";
        service_ = std::make_unique<adservice::AdService>(s);
        std::string error;
        if (!service_->Start(&error)) throw std::runtime_error("advert service: " + error);
    }
    static adservice::AdServiceSettings Defaults() {
        adservice::AdServiceSettings s;
        s.seed = 7;
        s.rewardSeconds = 2;
        s.closeAfterSec = 1;
        return s;
    }
    adservice::AdService& service() { return *service_; }
    int port() const { return service_->port(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }
    const std::string& dir() const { return dir_.path(); }

  private:
    TempDir dir_;
    std::unique_ptr<adservice::AdService> service_;
};

}  // namespace testing_support
