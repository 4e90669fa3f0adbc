/*
 * Gives a new Logger two stderr sinks, the warning one with a prefix.
 */
#include "engine/Log.h"

#include <cstdio>

namespace engine {

namespace {
void ToStderr(std::string_view prefix, std::string_view line) {
    // Written by length, since a string_view need not end in a null.
    std::fwrite(prefix.data(), 1, prefix.size(), stderr);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}
}  // namespace

Logger::Logger()
    : sink_([](std::string_view line) { ToStderr("", line); }),
      warningSink_([](std::string_view line) { ToStderr("zipfoot: warning: ", line); }) {}

}  // namespace engine
