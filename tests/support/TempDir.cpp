/*
 * Creates a uniquely named folder and deletes its whole tree on destruction, ignoring errors there
 * because a destructor must not throw.
 */
#include "support/TempDir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <stdexcept>

namespace testing_support {

TempDir::TempDir(std::string_view tag) {
    std::string pattern = "/tmp/zipfoot-" + std::string(tag) + "-XXXXXX";
    // mkdtemp writes the final name over the X characters in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
    dir_ = path_;
}

TempDir::~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    chmod(path_.c_str(), 0700);
    for (auto it = fs::recursive_directory_iterator(dir_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Runs before the iterator advances into this folder.
        if (it->is_directory(ec)) chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(dir_, ec);
}

}  // namespace testing_support
