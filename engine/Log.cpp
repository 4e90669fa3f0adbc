#include "engine/Log.h"

#include <cstdio>

namespace engine {

Logger::Logger()
    : sink_([](std::string_view line) {
          std::fwrite(line.data(), 1, line.size(), stderr);
          std::fputc('\n', stderr);
      }) {}

}  // namespace engine
