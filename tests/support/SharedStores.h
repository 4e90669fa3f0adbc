#pragma once
// A private PostgreSQL cluster and a private redis-server for one test, on 127.0.0.1 and unused
// ports, in a temporary folder; both stopped and removed when the object goes. PostgreSQL refuses
// to run as root, so as root the cluster runs as the unprivileged "postgres" user that Debian's
// package creates. When a server cannot be started, why() says so and the test skips with it.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace testing_support {

class PostgresServer {
  public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& why() const { return why_; }
    int port() const { return port_; }
    // A libpq connection string for a database (created with NewDatabase, or "postgres").
    std::string ConnInfo(const std::string& database) const;
    // Creates an empty database; false when it cannot.
    bool NewDatabase(const std::string& name);

  private:
    TempDir tmp_{"pg"};
    std::string why_;
    int port_ = 0;
    pid_t pid_ = -1;
};

class RedisServer {
  public:
    RedisServer();
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& why() const { return why_; }
    int port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Killed outright (nothing saved), then started again on the same port, empty.
    bool Restart();
    void Kill();
    bool Start();

  private:
    TempDir tmp_{"redis"};
    std::string why_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace testing_support
