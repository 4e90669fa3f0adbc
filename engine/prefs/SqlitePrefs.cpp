/*
 * Translates int, float and text values into SQLite cells and back for the plain store; the
 * in-memory table and the file handling come from CachedPrefs. Encode writes a type name next to
 * each cell, and Decode uses that name to decide which kinds of cell it accepts.
 */
#include "engine/prefs/SqlitePrefs.h"

#include <cmath>
#include <limits>

#include "engine/prefs/PrefsStore.h"

namespace engine {

namespace {

using prefs_detail::Cell;
using prefs_detail::Row;

// Values are stored in their natural SQLite types, so the file reads well in the sqlite3 shell.
class SqlitePrefs final : public prefs_detail::CachedPrefs {
  public:
    SqlitePrefs(const std::string& dbPath, PrefsLogSink log)
        : CachedPrefs(dbPath, std::move(log)) {}

  protected:
    // Values are stored unencrypted, so there is no key to find and the rows stay as they were
    // read.
    bool PrepareCodec(std::vector<Row>&) override { return true; }

    std::optional<Value> Decode(const Row& row) const override {
        if (row.type == "int") {
            const auto* i = std::get_if<std::int64_t>(&row.value);
            // SQLite integers have 64 bits: a stored 3000000000 does not fit an int and is refused
            // rather than wrapped.
            if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max())
                return std::nullopt;
            return static_cast<int>(*i);
        }
        if (row.type == "float") {
            if (const auto* d = std::get_if<double>(&row.value)) return static_cast<float>(*d);
            // A whole number entered by hand under type "float" still reads, 2 as 2.0.
            if (const auto* i = std::get_if<std::int64_t>(&row.value))
                return static_cast<float>(*i);
            // SQLite stores a NaN as NULL.
            if (std::holds_alternative<std::monostate>(row.value))
                return std::numeric_limits<float>::quiet_NaN();
            return std::nullopt;
        }
        if (row.type == "string") {
            if (const auto* s = std::get_if<std::string>(&row.value)) return *s;
            if (const auto* b = std::get_if<prefs_detail::Blob>(&row.value))
                return std::string(b->begin(), b->end());
            return std::nullopt;
        }
        // An unknown type name, such as the "sealed" of an encrypted row, gives no value.
        return std::nullopt;
    }

    std::optional<std::pair<std::string, Cell>> Encode(const std::string&,
                                                       const Value& value) const override {
        if (const int* i = std::get_if<int>(&value))
            return std::pair<std::string, Cell>("int", static_cast<std::int64_t>(*i));
        if (const float* f = std::get_if<float>(&value)) {
            if (std::isnan(*f)) return std::pair<std::string, Cell>("float", std::monostate{});
            // Widening a float to double is exact, so the narrowing in Decode gives back the same
            // number.
            return std::pair<std::string, Cell>("float", static_cast<double>(*f));
        }
        return std::pair<std::string, Cell>("string", std::get<std::string>(value));
    }
};

}  // namespace

std::unique_ptr<Prefs> OpenSqlitePrefs(const std::string& dbPath, PrefsLogSink log) {
    auto prefs = std::make_unique<SqlitePrefs>(dbPath, std::move(log));
    prefs->Attach();
    return prefs;
}

}  // namespace engine
