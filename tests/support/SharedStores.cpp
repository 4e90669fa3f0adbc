/*
 * Starts database servers as child processes and waits until they answer. Launch forks and
 * executes a program with its output in a log file, Wait and Exited reap it, and Stop ends it with
 * a signal. The PostgreSQL constructor finds the programs, runs initdb and then the server; the
 * Redis one goes straight to Start, which Restart reuses. A pid is stored only once the server has
 * replied, so ok() means it was reachable. On failure the end of the log becomes the reason.
 */
#include "support/SharedStores.h"

#include <fcntl.h>
#include <grp.h>
#include <hiredis/hiredis.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/LoopbackPort.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// The newest installed PostgreSQL's programs (Debian keeps them out of PATH).
std::string PostgresBin() {
    // With an error code, a missing directory gives an empty list instead of an exception.
    std::error_code ec;
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        if (fs::exists(e.path() / "bin" / "initdb", ec)) found.push_back(e.path() / "bin");
    }
    // Shorter paths sort first so that versions compare as numbers: ".../9/bin" comes before
    // ".../16/bin", which plain text order would reverse.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return found.empty() ? std::string() : found.back();
}

// Starts argv; as root, as the given user instead. Output goes to logFile.
pid_t Launch(const std::vector<std::string>& argv, const std::string& logFile, const passwd* as) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        setpgid(0, 0);  // a signal to the test's group (ctest's time-out) reaches us anyway
        // The user id goes last, because once root is given up the process may no longer change
        // its groups.
        if (as &&
            (setgroups(0, nullptr) != 0 || setgid(as->pw_gid) != 0 || setuid(as->pw_uid) != 0)) {
            _exit(126);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv failed. _exit skips the exit handlers and stream buffers the
        // child inherited from the test process.
        _exit(127);
    }
    return pid;
}

// Blocks until the child ends and returns its exit code, or -1 when a signal ended it or waiting
// failed.
int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Does not block. A true result also reaps the child, so the pid must not be signalled or waited
// for afterwards.
bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Gives the process 500 checks 10 ms apart, about five seconds, to end after the signal, then
// kills it and reaps it. A pid of 0 or below is ignored; passed to kill, it would address a whole
// group of processes.
void Stop(pid_t pid, int sig) {
    if (pid <= 0) return;
    kill(pid, sig);
    for (int i = 0; i < 500; ++i) {
        if (Exited(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    Wait(pid);
}

// Keeps at most the last 600 bytes, where the reason for a failure usually stands; empty when the
// file cannot be opened.
std::string Tail(const std::string& file) {
    FILE* f = fopen(file.c_str(), "r");
    if (!f) return {};
    std::string text;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    fclose(f);
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

}  // namespace

PostgresServer::PostgresServer() {
    const std::string bin = PostgresBin();
    if (bin.empty()) {
        why_ = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)";
        return;
    }
    const passwd* as = nullptr;
    if (geteuid() == 0) {
        as = getpwnam("postgres");
        if (!as) {
            why_ =
                "running as root and there is no unprivileged \"postgres\" user to run PostgreSQL";
            return;
        }
    }
    const std::string data = (tmp_.dir() / "data").string();
    const std::string log = (tmp_.dir() / "postgres.log").string();
    // mkdtemp makes the folder private to its owner, so the postgres user could not reach the data
    // inside without this.
    chmod(tmp_.path().c_str(), 0755);
    fs::create_directories(data);
    if (as) {
        (void)chown(data.c_str(), as->pw_uid, as->pw_gid);
        int fd = open(log.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) close(fd);
        (void)chown(log.c_str(), as->pw_uid, as->pw_gid);
    }
    // PostgreSQL refuses a data directory that other users can access.
    chmod(data.c_str(), 0700);
    pid_t init = Launch({bin + "/initdb", "-D", data, "-A", "trust", "-U", "zipfoot", "-E", "UTF8",
                         "--no-sync", "--no-instructions"},
                        log, as);
    if (Wait(init) != 0) {
        why_ = "initdb failed: " + Tail(log);
        return;
    }
    // The port was released again before the server binds it, so another process can take it in
    // between; a new attempt picks a new port.
    for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) {
        port_ = UnusedLoopbackPort();
        // The socket directory is the data folder, which keeps the server out of the system's
        // shared one. Syncing is off because the data need not survive a crash.
        pid_t pid = Launch({bin + "/postgres", "-D", data, "-p", std::to_string(port_), "-k", data,
                            "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c",
                            "full_page_writes=off", "-c", "max_connections=200"},
                           log, as);
        const std::string info = ConnInfo("postgres") + " connect_timeout=2";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (Exited(pid)) {
                // Exited has already reaped this child, so clearing the pid keeps the Stop below
                // from signalling it.
                pid = -1;
                break;
            }
            if (PQping(info.c_str()) == PQPING_OK) {
                pid_ = pid;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The process is still running but never answered within 30 seconds; it must go before
        // another attempt uses the same data folder.
        if (pid_ <= 0 && pid > 0) Stop(pid, SIGKILL);
    }
    if (pid_ <= 0) why_ = "PostgreSQL did not start: " + Tail(log);
}

PostgresServer::~PostgresServer() {
    Stop(pid_, SIGQUIT);  // immediate shutdown: the data goes with the folder anyway
}

std::string PostgresServer::ConnInfo(const std::string& database) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=zipfoot dbname=" + database;
}

bool PostgresServer::NewDatabase(const std::string& name) {
    // CREATE DATABASE needs a connection to some existing database, and initdb always creates
    // "postgres".
    PGconn* c = PQconnectdb(ConnInfo("postgres").c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        // A test's own fixed name, quoted as an identifier all the same.
        char* quoted = PQescapeIdentifier(c, name.c_str(), name.size());
        std::string sql = std::string("CREATE DATABASE ") + (quoted ? quoted : "\"\"");
        PQfreemem(quoted);
        PGresult* r = PQexec(c, sql.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    // libpq requires this even when the connection failed, to free the object.
    PQfinish(c);
    return ok;
}

RedisServer::RedisServer() {
    if (access("/usr/bin/redis-server", X_OK) != 0) {
        why_ = "redis-server is not installed";
        return;
    }
    // Chosen once here and not in Start, so a restarted server keeps the address its clients know.
    port_ = UnusedLoopbackPort();
    if (!Start()) why_ = "redis-server did not start: " + Tail((tmp_.dir() / "redis.log").string());
}

// Launches the server and pings it until it answers, for up to ten seconds. Each try opens a new
// connection with a 200 ms limit.
bool RedisServer::Start() {
    const std::string log = (tmp_.dir() / "redis.log").string();
    pid_t pid = Launch(
        {"/usr/bin/redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save",
         "", "--appendonly", "no", "--dir", tmp_.path(), "--protected-mode", "yes"},
        log, nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until && !Exited(pid)) {
        timeval tv{0, 200000};
        redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, tv);
        bool up = false;
        if (c && !c->err) {
            auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
            // PING is answered with a status reply; an error reply, such as one sent while
            // loading, does not count as up.
            up = r && r->type == REDIS_REPLY_STATUS;
            if (r) freeReplyObject(r);
        }
        if (c) redisFree(c);
        if (up) {
            pid_ = pid;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop(pid, SIGKILL);
    return false;
}

void RedisServer::Kill() {
    Stop(pid_, SIGKILL);
    // Makes ok() false and turns a second Kill, such as the destructor's, into a no-op.
    pid_ = -1;
}

bool RedisServer::Restart() {
    Kill();
    return Start();
}

RedisServer::~RedisServer() {
    Kill();
}

}  // namespace testing_support
