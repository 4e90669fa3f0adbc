#pragma once
// A thin layer over libpq for the PostgreSQL backend: connections that prepare each named
// statement once, parameters that always travel apart from the SQL text, and a small pool so that
// several threads can read at once.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace gameserver {

// Statement parameters. Texts go as raw bytes (binary format), so a column of type bytea keeps
// whatever bytes a player sent, and nothing a player sends is ever part of the SQL.
class PgParams {
  public:
    PgParams& Int(std::int64_t value);
    PgParams& Bytes(const std::string& value);
    PgParams& Null();
    int Count() const { return static_cast<int>(values_.size()); }
    const char* const* Values() const { return pointers_.data(); }
    const int* Lengths() const { return lengths_.data(); }
    const int* Formats() const { return formats_.data(); }

  private:
    void Push(std::optional<std::string> value, int format);
    std::vector<std::optional<std::string>> values_;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
};

// A result, freed when it goes.
class PgResult {
  public:
    PgResult() = default;
    explicit PgResult(pg_result* r) : r_(r) {}
    PgResult(PgResult&& other) noexcept : r_(other.r_) { other.r_ = nullptr; }
    PgResult& operator=(PgResult&& other) noexcept;
    ~PgResult();

    // True for a command or a query that completed.
    bool Ok() const;
    int Rows() const;
    bool IsNull(int row, int col) const;
    std::int64_t Int(int row, int col) const;
    // A bytea column (its text form "\x..." decoded) or a text column as it is.
    std::string Bytes(int row, int col) const;
    // The command's tag ("COMMIT", or "ROLLBACK" for a COMMIT of a failed transaction).
    std::string Tag() const;
    // True when the server waits for COPY data.
    bool CopyIn() const;
    // Rows changed by an INSERT/UPDATE/DELETE.
    std::int64_t Changed() const;
    std::string Error() const;

  private:
    pg_result* r_ = nullptr;
};

class PgConnection {
  public:
    // nullptr with libpq's reason when it cannot connect.
    static std::unique_ptr<PgConnection> Connect(const std::string& conninfo, std::string* error);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs a statement without parameters (BEGIN, COMMIT, schema).
    PgResult Exec(const char* sql);
    // Runs the statement named name (prepared on first use on this connection).
    PgResult Run(const char* name, const char* sql, const PgParams& params);
    // False once the server has gone; Reset reconnects (prepared statements are made again).
    bool Healthy() const;
    bool Reset();
    pg_conn* Raw() { return conn_; }

  private:
    explicit PgConnection(pg_conn* conn) : conn_(conn) {}
    pg_conn* conn_;
    std::set<std::string> prepared_;
};

// Up to `size` connections shared by threads; a lease gives one back when it goes. A connection
// that has broken is reconnected on its next lease.
class PgPool {
  public:
    PgPool(std::string conninfo, int size);
    ~PgPool();

    class Lease {
      public:
        Lease(PgPool* pool, std::unique_ptr<PgConnection> conn)
            : pool_(pool), conn_(std::move(conn)) {}
        Lease(Lease&& other) noexcept
            : pool_(std::exchange(other.pool_, nullptr)), conn_(std::move(other.conn_)) {}
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        explicit operator bool() const { return conn_ != nullptr; }
        PgConnection* operator->() { return conn_.get(); }
        PgConnection& operator*() { return *conn_; }

      private:
        PgPool* pool_;
        std::unique_ptr<PgConnection> conn_;
    };
    // An empty lease when no connection can be made.
    Lease Get();

  private:
    void Give(std::unique_ptr<PgConnection> conn);
    std::string conninfo_;
    int size_;
    int out_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
};

}  // namespace gameserver
