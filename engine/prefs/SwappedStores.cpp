/*
 * Recognises a plain and a sealed preference file lying under each other's names and exchanges
 * them by renaming. Each file is classified from the type column of its rows, and the exchange
 * goes ahead only if the two results fit a swap. Both stores must still be closed while this runs.
 */
#include "engine/prefs/SwappedStores.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/prefs/PrefsStore.h"

namespace engine {

namespace {

enum class Content { Missing, Empty, Plain, Sealed, Other };

// What a store file holds, read without changing it. Anything unusual is Other, which stops the
// exchange; the store's own opening deals with it.
Content Inspect(const std::string& path) {
    struct stat st;
    // lstat does not follow a symbolic link, so a link fails the regular-file test below and
    // counts as Other.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Content::Missing : Content::Other;
    if (!S_ISREG(st.st_mode)) return Content::Other;
    // A zero-byte file has no prefs table; the query below would fail on it and report Other.
    if (st.st_size == 0) return Content::Empty;
    sqlite3* db = nullptr;
    Content content = Content::Other;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // The comparison yields 1 or 0, so the sum counts sealed rows; over no rows it is NULL,
        // hence the coalesce.
        if (sqlite3_prepare_v2(db, "SELECT count(*), coalesce(sum(type = 'sealed'), 0) FROM prefs",
                               -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const auto rows = sqlite3_column_int64(stmt, 0);
            const auto sealed = sqlite3_column_int64(stmt, 1);
            // No rows is tested first, since 0 sealed of 0 would otherwise pass as Sealed. With 5
            // rows, 5 sealed give Sealed, 0 give Plain and 2 give Other.
            content = rows == 0        ? Content::Empty
                      : sealed == rows ? Content::Sealed
                      : sealed == 0    ? Content::Plain
                                       : Content::Other;
        }
        sqlite3_finalize(stmt);
    }
    // Needed after a failed open as well, because SQLite usually hands back a handle even then.
    sqlite3_close_v2(db);
    return content;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Exchanges a and b; when only one exists it takes the other's name.
bool Exchange(const std::string& a, const std::string& b, std::string* error) {
    // RENAME_EXCHANGE needs both names to exist, and RENAME_NOREPLACE fails rather than overwrite
    // a file that has appeared since the check. With neither present rc stays 0, so a missing
    // journal counts as success.
    const bool haveA = Exists(a), haveB = Exists(b);
    int rc = 0;
    if (haveA && haveB)
        rc = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    else if (haveA)
        rc = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE);
    else if (haveB)
        rc = ::renameat2(AT_FDCWD, b.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE);
    if (rc != 0) *error = a + " and " + b + ": " + std::strerror(errno);
    return rc == 0;
}

}  // namespace

bool PutBackSwappedStores(const std::string& plainPath, const std::string& sealedPath,
                          const PrefsLogSink& log) {
    const Content plain = Inspect(plainPath);
    const Content sealed = Inspect(sealedPath);
    // Two missing or empty files, as on a first start, end here.
    if (plain != Content::Sealed) return false;
    if (sealed != Content::Plain && sealed != Content::Missing && sealed != Content::Empty)
        return false;
    std::string error;
    // The journals first, so that each main file meets its own journal again.
    for (const char* suffix : {"-wal", "-shm", ""}) {
        if (!Exchange(plainPath + suffix, sealedPath + suffix, &error)) {
            prefs_detail::Report(log, "prefs " + plainPath + " holds sealed values and " +
                                          sealedPath + " does not, but they cannot be exchanged (" +
                                          error + "); left as they are");
            return false;
        }
    }
    prefs_detail::Report(log, "prefs " + plainPath + " held the sealed values and " + sealedPath +
                                  " the plain ones; the two files are put back in their places");
    return true;
}

}  // namespace engine
