/*
 * Wraps libpq handles in owning types and shares connections among threads. A caller leases a
 * connection from PgPool, fills PgParams, calls Run and reads the PgResult. Database failures come
 * back as a result whose Ok is false or as an empty lease, not as exceptions. Only the pool's own
 * state is locked; a connection must be used by one thread at a time.
 */
#include "services/gameserver/Postgres.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace gameserver {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void PgParams::Push(std::optional<std::string> value, int format) {
    values_.push_back(std::move(value));
    formats_.push_back(format);
    // Pointers are taken again after every push, since the vector may have moved the strings.
    pointers_.clear();
    lengths_.clear();
    for (const auto& v : values_) {
        // libpq reads a null pointer as SQL NULL; an empty string has a non-null pointer and stays
        // an empty value.
        pointers_.push_back(v ? v->data() : nullptr);
        lengths_.push_back(v ? static_cast<int>(v->size()) : 0);
    }
}

PgParams& PgParams::Int(std::int64_t value) {
    Push(std::to_string(value), 0);
    return *this;
}

// Binary format makes libpq use the given length, so a zero byte does not end the value as it
// would in text format.
PgParams& PgParams::Bytes(const std::string& value) {
    Push(value, 1);
    return *this;
}

PgParams& PgParams::Null() {
    Push(std::nullopt, 0);
    return *this;
}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        PQclear(r_);
        r_ = other.r_;
        other.r_ = nullptr;
    }
    return *this;
}

PgResult::~PgResult() {
    PQclear(r_);
}

bool PgResult::Ok() const {
    if (!r_) return false;
    auto s = PQresultStatus(r_);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_SINGLE_TUPLE;
}

int PgResult::Rows() const {
    return r_ ? PQntuples(r_) : 0;
}

bool PgResult::IsNull(int row, int col) const {
    return !r_ || PQgetisnull(r_, row, col);
}

std::int64_t PgResult::Int(int row, int col) const {
    if (IsNull(row, col)) return 0;
    return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10);
}

std::string PgResult::Bytes(int row, int col) const {
    if (IsNull(row, col)) return {};
    const char* v = PQgetvalue(r_, row, col);
    int n = PQgetlength(r_, row, col);
    if (PQftype(r_, col) != 17 /* bytea */ || n < 2 || v[0] != '\\' || v[1] != 'x') {
        return std::string(v, static_cast<std::size_t>(n));
    }
    // The text \x4142 has n = 6, so 2 bytes are reserved and the loop yields AB.
    std::string out;
    out.reserve(static_cast<std::size_t>(n - 2) / 2);
    for (int i = 2; i + 1 < n; i += 2) {
        int hi = HexDigit(v[i]);
        int lo = HexDigit(v[i + 1]);
        if (hi < 0 || lo < 0) break;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string PgResult::Tag() const {
    return r_ ? PQcmdStatus(r_) : "";
}

bool PgResult::CopyIn() const {
    return r_ && PQresultStatus(r_) == PGRES_COPY_IN;
}

std::int64_t PgResult::Changed() const {
    if (!r_) return 0;
    return std::strtoll(PQcmdTuples(r_), nullptr, 10);
}

std::string PgResult::Error() const {
    return r_ ? PQresultErrorMessage(r_) : "no result";
}

std::unique_ptr<PgConnection> PgConnection::Connect(const std::string& conninfo,
                                                    std::string* error) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (!c || PQstatus(c) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish, which must run
        // even after a failed attempt.
        if (error) *error = c ? PQerrorMessage(c) : "out of memory";
        PQfinish(c);
        return nullptr;
    }
    // Notices (such as "relation already exists, skipping") are not the log's business.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    return std::unique_ptr<PgConnection>(new PgConnection(c));
}

PgConnection::~PgConnection() {
    PQfinish(conn_);
}

PgResult PgConnection::Exec(const char* sql) {
    return PgResult(PQexec(conn_, sql));
}

PgResult PgConnection::Run(const char* name, const char* sql, const PgParams& params) {
    // Only the name is looked up, so one name must stand for one SQL text on a connection. A
    // failed prepare is not recorded and is tried again on the next call.
    if (!prepared_.count(name)) {
        PgResult p(PQprepare(conn_, name, sql, params.Count(), nullptr));
        if (!p.Ok()) return p;
        prepared_.insert(name);
    }
    // The final 0 asks for results in text form, which PgResult's Int and Bytes rely on.
    return PgResult(PQexecPrepared(conn_, name, params.Count(), params.Values(), params.Lengths(),
                                   params.Formats(), 0));
}

bool PgConnection::Healthy() const {
    return PQstatus(conn_) == CONNECTION_OK;
}

bool PgConnection::Reset() {
    // Prepared statements live in the server session, and the new session knows none of them.
    prepared_.clear();
    PQreset(conn_);
    if (!Healthy()) return false;
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    return true;
}

PgPool::PgPool(std::string conninfo, int size) : conninfo_(std::move(conninfo)), size_(size) {}

PgPool::~PgPool() = default;

PgPool::Lease::~Lease() {
    // A moved-from or empty lease has no pool, so a slot is given back just once. The pool must
    // outlive its leases.
    if (pool_) pool_->Give(std::move(conn_));
}

PgPool::Lease PgPool::Get() {
    std::unique_ptr<PgConnection> conn;
    {
        std::unique_lock lock(mutex_);
        // out_ counts leases, including those still connecting; idle connections and out_ together
        // stay within size_.
        freed_.wait(lock, [&] { return !idle_.empty() || out_ < size_; });
        ++out_;
        if (!idle_.empty()) {
            conn = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    // Connecting can be slow, so it happens outside the lock, with the slot already reserved in
    // out_.
    if (conn && !conn->Healthy() && !conn->Reset()) conn.reset();
    if (!conn) conn = PgConnection::Connect(conninfo_, nullptr);
    if (!conn) {
        // The slot goes back even though no connection was made; otherwise repeated failures would
        // use up size_ and later calls would wait forever.
        Give(nullptr);
        return Lease(nullptr, nullptr);
    }
    return Lease(this, std::move(conn));
}

void PgPool::Give(std::unique_ptr<PgConnection> conn) {
    std::lock_guard lock(mutex_);
    --out_;
    if (conn) idle_.push_back(std::move(conn));
    freed_.notify_one();
}

}  // namespace gameserver
