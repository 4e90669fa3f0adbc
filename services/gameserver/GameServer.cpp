#include "services/gameserver/GameServer.h"

#include <sys/socket.h>
#include <chrono>

#include <climits>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "services/gameserver/Form.h"
#include "services/gameserver/HttpLib.h"

namespace gameserver {

using nlohmann::json;

// The endpoint table and its handlers. A handler sees the declared fields' values in declared
// order (already checked against "ck") and fills the reply; its return value is the errcd.
class Endpoints {
  public:
    using Values = std::vector<std::string>;
    using Handler = int (*)(GameServer&, const Values&, json&);
    struct Endpoint {
        std::vector<const char*> fields;  // before "rand"
        Handler handler;
    };

    static const Endpoint* Find(std::string_view name);

  private:
    static std::optional<UserId> KnownUser(GameServer& s, const std::string& text) {
        auto id = ParseInt(text, 1, INT32_MAX);
        if (!id || static_cast<UserId>(*id) > s.maxUserId_.load()) return std::nullopt;
        return static_cast<UserId>(*id);
    }

    static bool ParseUser(GameServer& s, const std::string& text, UserId* out, int* err) {
        if (!ParseInt(text, 0, INT64_MAX)) {
            *err = kBadNumber;
            return false;
        }
        auto id = KnownUser(s, text);
        if (!id) {
            *err = kUnknownUser;
            return false;
        }
        *out = *id;
        return true;
    }

    static int NewUid(GameServer& s, const Values& v, json& out) {
        auto lang = ParseInt(v[2], 0, 1);
        if (!lang) return kBadNumber;
        NewUser user{TruncateUtf8(v[0], 128), TruncateUtf8(v[1], 128), *lang == 1};
        auto id = s.store_->CreateUser(user);
        if (!id) return kStorageFailure;
        UserId seen = s.maxUserId_.load();
        while (seen < *id && !s.maxUserId_.compare_exchange_weak(seen, *id)) {
        }
        out["userid"] = std::to_string(*id);
        return kOk;
    }

    static int LoginLog(GameServer& s, const Values& v, json&) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return err;
        auto plays = ParseInt(v[1], INT32_MIN, INT32_MAX);
        auto coins = ParseInt(v[2], INT32_MIN, INT32_MAX);
        auto levels = ParseInt(v[3], INT32_MIN, INT32_MAX);
        if (!plays || !coins || !levels) return kBadNumber;
        LoginRecord r{user, static_cast<std::int32_t>(*plays), static_cast<std::int32_t>(*coins),
                      static_cast<std::int32_t>(*levels)};
        return s.store_->AddLogin(r) ? kOk : kStorageFailure;
    }

    static int Entry(GameServer& s, Board board, RankIndex& index, UserId user, std::int32_t score,
                     json& out) {
        auto held = index.ScoreOf(user);
        if (held && *held >= score) {
            out["score"] = *held;
            out["retcode"] = 0;  // the held score was at least as good
            return kOk;
        }
        // Database first: if it refuses, the index (what players see) stays as it was.
        if (!s.store_->OfferScore(board, user, score)) return kStorageFailure;
        out["score"] = index.Offer(user, score);
        out["retcode"] = 1;
        return kOk;
    }

    static int EntryTime(GameServer& s, const Values& v, json& out) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return err;
        auto ms = ParseInt(v[1], 1, kTimeBase);
        if (!ms) return kBadNumber;
        return Entry(s, Board::Time, s.timeIndex_, user, kTimeBase - static_cast<std::int32_t>(*ms),
                     out);
    }

    static int EntryWin(GameServer& s, const Values& v, json& out) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return err;
        auto wins = ParseInt(v[1], 0, kMaxWins);
        if (!wins) return kBadNumber;
        return Entry(s, Board::Wins, s.winsIndex_, user, static_cast<std::int32_t>(*wins), out);
    }

    static int Rank(GameServer& s, const RankIndex& index, const Values& v, json& out) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return err;
        out["userrank"] = index.RankOf(user);
        return kOk;
    }
    static int RankTime(GameServer& s, const Values& v, json& out) {
        return Rank(s, s.timeIndex_, v, out);
    }
    static int RankWin(GameServer& s, const Values& v, json& out) {
        return Rank(s, s.winsIndex_, v, out);
    }

    static int List(GameServer& s, const RankIndex& index, const Values& v, json& out) {
        auto limit = ParseInt(v[1], 1, kMaxListRows);
        if (!ParseInt(v[0], 0, INT64_MAX) || !limit) return kBadNumber;
        std::vector<RankIndex::Row> rows;
        std::int64_t rank = 0;
        if (v[0] == "0") {
            // A list without a player: the top rows, and no rank (the game ranks them itself).
            rows = index.Slice(0, static_cast<int>(*limit));
        } else {
            int err = kOk;
            UserId user;
            if (!ParseUser(s, v[0], &user, &err)) return err;
            rows = index.Around(user, static_cast<int>(*limit), &rank);
        }
        json ids = json::array();
        json scores = json::array();
        json names = json::array();
        {
            std::lock_guard lock(s.namesMutex_);
            for (const auto& r : rows) {
                ids.push_back(r.id);
                scores.push_back(r.score);
                auto it = s.names_.find(r.id);
                names.push_back(it == s.names_.end() ? std::string() : it->second);
            }
        }
        out["userrank"] = rank;
        out["list_userid"] = std::move(ids);
        out["list_score"] = std::move(scores);
        out["list_username"] = std::move(names);
        return kOk;
    }
    static int ListTime(GameServer& s, const Values& v, json& out) {
        return List(s, s.timeIndex_, v, out);
    }
    static int ListWin(GameServer& s, const Values& v, json& out) {
        return List(s, s.winsIndex_, v, out);
    }

    static int UpdateName(GameServer& s, const Values& v, json& out) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return err;
        std::string name = TruncateUtf8(v[1], kMaxNameChars);
        if (!s.store_->SetName(user, name)) return kStorageFailure;
        {
            std::lock_guard lock(s.namesMutex_);
            if (name.empty()) {
                s.names_.erase(user);
            } else {
                s.names_[user] = name;
            }
        }
        out["lbname"] = name;
        return kOk;
    }

    static int CoinLog(GameServer& s, const Values& v, json&) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return err;
        auto kind = ParseInt(v[1], INT32_MIN, INT32_MAX);
        auto tick = ParseInt(v[2], 0, INT64_MAX);
        auto amount = ParseInt(v[3], INT32_MIN, INT32_MAX);
        if (!kind || !tick || !amount) return kBadNumber;
        CoinRecord r{user, static_cast<std::int32_t>(*kind), *tick,
                     static_cast<std::int32_t>(*amount)};
        return s.store_->AddCoinRecord(r) ? kOk : kStorageFailure;
    }

    static int DrinkLog(GameServer& s, const Values& v, json&) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return err;
        auto tick = ParseInt(v[1], 0, INT64_MAX);
        auto amount = ParseInt(v[2], INT32_MIN, INT32_MAX);
        if (!tick || !amount) return kBadNumber;
        DrinkRecord r{user, *tick, static_cast<std::int32_t>(*amount)};
        return s.store_->AddDrinkRecord(r) ? kOk : kStorageFailure;
    }

    static int CheckPBox(GameServer& s, const Values& v, json& out) {
        int err = kOk;
        UserId user;
        if (!ParseUser(s, v[0], &user, &err)) return err;
        std::optional<Present> p;
        if (!s.store_->OldestWaitingPresent(user, &p)) return kStorageFailure;
        out["seq"] = p ? p->seq : 0;
        out["msg"] = p ? p->message : std::string();
        out["coin"] = p ? p->coins : 0;
        out["drink"] = p ? p->drinks : 0;
        return kOk;
    }

    static int ReceiveP(GameServer& s, const Values& v, json&) {
        auto seq = ParseInt(v[0], 1, INT64_MAX);
        if (!seq) return kBadNumber;
        return s.store_->MarkPresentReceived(*seq) ? kOk : kNotFound;
    }

    static const std::vector<std::pair<std::string_view, Endpoint>>& Table() {
        static const std::vector<std::pair<std::string_view, Endpoint>> table = {
            {"newuid.php", {{"os", "dvname", "lang_jp"}, &NewUid}},
            {"loginlog.php", {{"diu", "play_cnt", "coins", "levels"}, &LoginLog}},
            {"entryrank_time.php", {{"diu", "score_time"}, &EntryTime}},
            {"entryrank_win.php", {{"diu", "score_win"}, &EntryWin}},
            {"getrank_time.php", {{"diu"}, &RankTime}},
            {"getrank_win.php", {{"diu"}, &RankWin}},
            {"getranklist_time.php", {{"diu", "limit"}, &ListTime}},
            {"getranklist_win.php", {{"diu", "limit"}, &ListWin}},
            {"updatelbname.php", {{"diu", "lbname"}, &UpdateName}},
            {"coinlog.php", {{"diu", "k", "ti", "amt"}, &CoinLog}},
            {"drinklog.php", {{"diu", "ti", "amt"}, &DrinkLog}},
            {"check_pbox.php", {{"diu"}, &CheckPBox}},
            {"receive_p.php", {{"seq"}, &ReceiveP}},
        };
        return table;
    }
};

const Endpoints::Endpoint* Endpoints::Find(std::string_view name) {
    for (const auto& [n, e] : Table()) {
        if (n == name) return &e;
    }
    return nullptr;
}

GameServer::GameServer(ServerOptions options, std::shared_ptr<GameStore> store)
    : options_(std::move(options)),
      store_(std::move(store)),
      timeIndex_(kTimeBase),
      winsIndex_(kMaxWins) {}

GameServer::~GameServer() {
    Stop();
}

bool GameServer::LoadRankings(std::string* error) {
    std::vector<std::pair<UserId, std::int32_t>> times;
    std::vector<std::pair<UserId, std::int32_t>> wins;
    std::unordered_map<UserId, std::string> names;
    bool ok = store_->ForEachPlayer([&](const PlayerRow& p) {
        if (p.timeScore) times.emplace_back(p.id, *p.timeScore);
        if (p.winScore) wins.emplace_back(p.id, *p.winScore);
        if (!p.name.empty()) names.emplace(p.id, p.name);
    });
    if (!ok) {
        if (error) *error = "cannot read the players from storage";
        return false;
    }
    timeIndex_.Load(times);
    winsIndex_.Load(wins);
    {
        std::lock_guard lock(namesMutex_);
        names_ = std::move(names);
    }
    maxUserId_ = store_->MaxUserId();
    return true;
}

std::string GameServer::HandleApi(const std::string& endpoint, const std::string& body,
                                  int* errcd) {
    json reply = json::object();
    int err = kOk;
    const auto* e = Endpoints::Find(endpoint);
    auto form = e ? ParseForm(body) : std::nullopt;
    if (!e) {
        err = kNotFound;
    } else if (!form) {
        err = kMissingField;
    } else {
        // Each declared field exactly once, then rand, then ck.
        std::vector<const std::string*> found(e->fields.size() + 2, nullptr);
        auto slotOf = [&](const std::string& key) -> int {
            for (std::size_t i = 0; i < e->fields.size(); ++i) {
                if (key == e->fields[i]) return static_cast<int>(i);
            }
            if (key == "rand") return static_cast<int>(e->fields.size());
            if (key == "ck") return static_cast<int>(e->fields.size() + 1);
            return -1;
        };
        for (const auto& [key, value] : *form) {
            int slot = slotOf(key);
            if (slot < 0) continue;  // unknown fields are ignored
            if (found[slot]) {
                err = kMissingField;  // a repeated field is ambiguous
                break;
            }
            found[slot] = &value;
        }
        for (const auto* f : found) {
            if (!f) err = kMissingField;
        }
        if (err == kOk) {
            std::vector<std::string_view> signedValues;
            for (std::size_t i = 0; i + 1 < found.size(); ++i) signedValues.push_back(*found[i]);
            std::string expected =
                RequestCheck(options_.checkHead, signedValues, options_.checkTail);
            if (!SameText(expected, *found.back())) err = kBadCheck;
        }
        if (err == kOk) {
            Endpoints::Values values;
            for (std::size_t i = 0; i < e->fields.size(); ++i) values.push_back(*found[i]);
            err = e->handler(*this, values, reply);
        }
    }
    if (err != kOk) reply = json::object();  // a refusal carries nothing else
    reply["errcd"] = err;
    if (errcd) *errcd = err;
    // Names are stored as given, so they may hold bytes that are not UTF-8; JSON cannot carry
    // those, and one such name must not break every list it appears in.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

void GameServer::Log(const std::string& line) {
    if (!options_.logRequests) return;
    if (options_.log) {
        options_.log(line);
        return;
    }
    std::lock_guard lock(logMutex_);
    std::cerr << line << '\n';
}

void GameServer::RegisterRoutes() {
    auto& http = *http_;
    http.Post(R"(/ap/zipfoot/api/([a-z_]+\.php))",
              [this](const httplib::Request& req, httplib::Response& res) {
                  auto started = std::chrono::steady_clock::now();
                  std::string endpoint = req.matches[1];
                  int err = kOk;
                  std::string body = HandleApi(endpoint, req.body, &err);
                  res.status = err == kNotFound && !Endpoints::Find(endpoint) ? 404 : 200;
                  res.set_content(body, "application/json");
                  if (options_.logRequests) {
                      auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
                      std::ostringstream line;
                      line << "POST " << endpoint << " status=" << res.status << " errcd=" << err
                           << " from=" << req.remote_addr << " us=" << us;
                      Log(line.str());
                  }
              });
    http.Get(R"(/ap/adorder/([0-9A-Za-z_-]+\.txt))",
             [this](const httplib::Request& req, httplib::Response& res) {
                 std::string name = req.matches[1];
                 auto path = options_.adorderDir / name;
                 std::ifstream in(path, std::ios::binary);
                 std::error_code ec;
                 if (!in || !std::filesystem::is_regular_file(path, ec)) {
                     res.status = 404;
                     res.set_content("not found", "text/plain");
                 } else {
                     std::ostringstream text;
                     text << in.rdbuf();
                     res.status = 200;
                     res.set_content(text.str(), "text/plain; charset=utf-8");
                 }
                 Log("GET adorder/" + name + " status=" + std::to_string(res.status) +
                     " from=" + req.remote_addr);
             });
}

int GameServer::Start(const std::string& host, int port) {
    if (http_) return -1;
    http_ = std::make_unique<httplib::Server>();
    int threads = options_.threads;
    http_->new_task_queue = [threads] {
        return new httplib::ThreadPool(static_cast<std::size_t>(threads));
    };
    http_->set_tcp_nodelay(true);
    http_->set_keep_alive_max_count(1000000);
    http_->set_keep_alive_timeout(options_.keepAliveSec);
    http_->set_payload_max_length(64 * 1024);
    RegisterRoutes();
    // The library listens with a backlog of 5, which overflows when many players connect at
    // once (their first request then fails). Keep the socket and raise the backlog after bind.
    int listenFd = -1;
    http_->set_socket_options([&listenFd](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenFd = sock;
    });
    int bound =
        port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        http_.reset();
        return -1;
    }
    if (listenFd >= 0) ::listen(listenFd, 1024);
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // This version has no readiness wait; poll until the accept loop runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!http_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bound;
}

void GameServer::Stop() {
    if (!http_) return;
    http_->stop();
    if (thread_.joinable()) thread_.join();
    http_.reset();
}

bool GameServer::Running() const {
    return http_ && http_->is_running();
}

}  // namespace gameserver
