/*
 * Checks the variable on each call, treating empty as unset; the fallback folder is created once
 * and shared by later calls.
 */
#include "support/ShotsDir.h"

#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

namespace testing_support {

std::string ShotsDir() {
    if (const char* d = std::getenv("ZIPFOOT_SHOTS_DIR"); d && *d) {
        std::filesystem::create_directories(d);
        return d;
    }
    static TempDir own("shots");
    return own.path();
}

}  // namespace testing_support
