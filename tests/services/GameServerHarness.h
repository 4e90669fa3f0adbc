#pragma once
// A real game server on 127.0.0.1 (any free port) over a fresh database in a temporary folder,
// with a keep-alive HTTP client that signs requests the way the game does.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Crypto.h"
#include "engine/http/CurlHttpClient.h"
#include "services/gameserver/Form.h"
#include "services/gameserver/GameServer.h"
#include "services/gameserver/HttpLib.h"
#include "services/gameserver/SqliteStore.h"
#include "support/TempDir.h"

namespace gameserver::testing {

inline constexpr const char* kHead = "zF7q";
inline constexpr const char* kTail = "Kp3xW9mL";

// Adds "rand" and "ck" as the game does.
inline Fields Signed(Fields fields, const std::string& head = kHead,
                     const std::string& tail = kTail) {
    fields.emplace_back("rand", engine::NewGuid());
    std::vector<std::string_view> values;
    for (const auto& kv : fields) values.push_back(kv.second);
    fields.emplace_back("ck", RequestCheck(head, values, tail));
    return fields;
}

inline std::string Encode(const Fields& fields) {
    return engine::EncodeForm(fields);
}

// Creates N players through newuid.php on the server at PORT, as N games would; their ids ("" for
// a request that got no answer).
inline std::vector<std::string> NewPlayersOver(int port, int n) {
    httplib::Client c("127.0.0.1", port);
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) {
        auto res = c.Post("/ap/zipfoot/api/newuid.php",
                          Encode(Signed({{"os", "x"}, {"dvname", "y"}, {"lang_jp", "0"}})),
                          "application/x-www-form-urlencoded");
        const auto j = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
        ids.push_back(j.is_object() ? j.value("userid", std::string()) : std::string());
    }
    return ids;
}

class ServerHarness {
  public:
    explicit ServerHarness(const char* tag, std::string head = kHead, std::string tail = kTail)
        : tmp_(tag), dir_(tmp_.dir()), head_(std::move(head)), tail_(std::move(tail)) {
        std::filesystem::create_directories(dir_ / "adorder");
        std::ofstream(dir_ / "adorder" / "0417.txt") << R"({"rewardRatio":[30,10]})";
        std::ofstream(dir_ / "secret.txt") << "outside the served folder";
    }
    ~ServerHarness() { Stop(); }

    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path DbFile() const { return DatabaseFile(dir_); }

    void Start() {
        std::string error;
        store_ = std::shared_ptr<SqliteStore>(SqliteStore::Open(DbFile(), &error));
        ASSERT_TRUE(store_) << error;
        ServerOptions options;
        options.checkHead = head_;
        options.checkTail = tail_;
        options.adorderDir = dir_ / "adorder";
        options.threads = 8;
        options.keepAliveSec = 1;
        options.logRequests = captureLog_;
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        if (tune_) tune_(options);
        server_ = std::make_unique<GameServer>(options, store_);
        ASSERT_TRUE(server_->LoadRankings(&error)) << error;
        port_ = server_->Start("127.0.0.1", 0);
        ASSERT_GT(port_, 0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_keep_alive(true);
        client_->set_tcp_nodelay(true);
    }

    void Stop() {
        client_.reset();
        server_.reset();
        store_.reset();
    }

    int Port() const { return port_; }
    // Keeps the server's request log lines (call before Start).
    void CaptureLog() { captureLog_ = true; }
    // Changes the server's options before Start (limits made small enough to reach in a test).
    void Tune(std::function<void(ServerOptions&)> tune) { tune_ = std::move(tune); }
    int LogLinesContaining(const std::string& fragment) {
        std::lock_guard lock(logMutex_);
        int n = 0;
        for (const auto& l : log_) n += l.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }
    GameServer& Server() { return *server_; }
    SqliteStore& Store() { return *store_; }
    httplib::Client& Client() { return *client_; }

    // Posts a raw body; returns the parsed reply (a null json when it is not JSON).
    nlohmann::json PostBody(const std::string& endpoint, const std::string& body,
                            int* status = nullptr) {
        auto res = client_->Post(("/ap/zipfoot/api/" + endpoint).c_str(), body,
                                 "application/x-www-form-urlencoded");
        if (!res) {
            ADD_FAILURE() << "no reply from " << endpoint;
            return nullptr;
        }
        if (status) *status = res->status;
        return nlohmann::json::parse(res->body, nullptr, false);
    }

    nlohmann::json Call(const std::string& endpoint, const Fields& fields) {
        int status = 0;
        auto reply = PostBody(endpoint, Encode(Signed(fields)), &status);
        EXPECT_EQ(status, 200) << endpoint;
        return reply;
    }

    std::string NewUser() {
        auto r = Call("newuid.php", {{"os", "Linux"}, {"dvname", "desk"}, {"lang_jp", "0"}});
        EXPECT_EQ(r.value("errcd", -1), 0);
        return r.value("userid", std::string());
    }

    // A number read straight from the database (a second connection, as an operator would).
    std::int64_t Query(const std::string& sql) const {
        sqlite3* db = nullptr;
        std::int64_t value = -1;
        if (sqlite3_open_v2(DbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW) {
                value = sqlite3_column_int64(s, 0);
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return value;
    }

  private:
    testing_support::TempDir tmp_;  // removed after the server has stopped
    std::filesystem::path dir_;
    std::string head_;
    std::string tail_;
    bool captureLog_ = false;
    std::function<void(ServerOptions&)> tune_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
    std::shared_ptr<SqliteStore> store_;
    std::unique_ptr<GameServer> server_;
    std::unique_ptr<httplib::Client> client_;
    int port_ = 0;
};

}  // namespace gameserver::testing
