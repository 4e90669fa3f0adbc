// The game server's whole request path below the socket: endpoint lookup, form decoding, the
// request check, each handler and its store. The first byte picks the endpoint; the rest is the
// body, which is signed correctly unless the first byte's top bit is set, so the handlers are
// reached and not only the check. The server is started on a free loopback port only so that its
// writer commits the writes; requests go straight to HandleApi.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/gameserver/Form.h"
#include "services/gameserver/GameServer.h"
#include "services/gameserver/SqliteStore.h"

namespace {

constexpr const char* kEndpoints[] = {
    "newuid.php",       "loginlog.php",    "entryrank_time.php",   "entryrank_win.php",
    "getrank_time.php", "getrank_win.php", "getranklist_time.php", "getranklist_win.php",
    "updatelbname.php", "coinlog.php",     "drinklog.php",         "check_pbox.php",
    "receive_p.php",    "nosuch.php"};
constexpr const char* kHead = "fuzz-head";
constexpr const char* kTail = "fuzz-tail";

std::string Escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

gameserver::GameServer& Server() {
    static gameserver::GameServer* server = [] {
        char dir[] = "/tmp/zipfoot-fuzz-XXXXXX";
        if (!::mkdtemp(dir)) std::abort();
        std::string error;
        std::shared_ptr<gameserver::GameStore> store =
            gameserver::SqliteStore::Open(std::string(dir) + "/server.db", &error);
        if (!store) std::abort();
        gameserver::ServerOptions o;
        o.checkHead = kHead;
        o.checkTail = kTail;
        o.logRequests = false;
        o.threads = 1;
        auto* s = new gameserver::GameServer(o, store);
        std::string loadError;
        s->LoadRankings(&loadError);
        if (s->Start("127.0.0.1", 0) <= 0) std::abort();
        return s;
    }();
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string endpoint = kEndpoints[(data[0] & 0x7f) % std::size(kEndpoints)];
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 0x80) == 0) {
        if (auto fields = gameserver::ParseForm(body)) {
            std::vector<std::string_view> values;
            std::string signedBody;
            for (const auto& [key, value] : *fields) {
                if (key == "ck") continue;
                values.push_back(value);
                signedBody += Escape(key) + "=" + Escape(value) + "&";
            }
            body = signedBody + "ck=" + gameserver::RequestCheck(kHead, values, kTail);
        }
    }
    // Every request is answered exactly once, a write after its commit.
    std::promise<std::pair<int, std::string>> answer;
    auto answered = answer.get_future();
    Server().HandleApi(endpoint, body, "127.0.0.1", [&answer](int errcd, std::string reply) {
        answer.set_value({errcd, std::move(reply)});
    });
    const auto [errcd, reply] = answered.get();
    if (reply.empty() || errcd < 0) std::abort();
    return 0;
}
