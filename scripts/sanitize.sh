#!/usr/bin/env bash
# Builds the game, its servers and the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ (or $ZIPFOOT_ASAN_BUILD_DIR) and runs the whole test suite there; any report
# fails the run. Benchmarks are not built. Arguments go to ctest (for example -R Prefs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export ZIPFOOT_BUILD_DIR="${ZIPFOOT_ASAN_BUILD_DIR:-$root/build-asan}"
export ZIPFOOT_CMAKE_ARGS="-DZIPFOOT_SANITIZE=ON -DZIPFOOT_BENCH=OFF ${ZIPFOOT_CMAKE_ARGS:-}"
# Leaks count too; the system libraries' own one-time allocations are listed in the suppressions.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
exec "$root/scripts/test.sh" --quick "$@"
