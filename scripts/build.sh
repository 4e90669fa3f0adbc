#!/usr/bin/env bash
# Configures and builds Zipfoot into build/ (or $ZIPFOOT_BUILD_DIR). Extra CMake options may come
# in $ZIPFOOT_CMAKE_ARGS (for example "-DZIPFOOT_SANITIZE=ON").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
read -r -a extra <<<"${ZIPFOOT_CMAKE_ARGS:-}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${ZIPFOOT_BUILD_TYPE:-RelWithDebInfo}" "${extra[@]}" > /dev/null
cmake --build "$build" -j "$(nproc)"
