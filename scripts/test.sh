#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal suite (build/), the same suite built with
# AddressSanitizer + UndefinedBehaviorSanitizer (scripts/sanitize.sh, build-asan/), then every
# libFuzzer target for a few seconds (scripts/fuzz.sh, build-fuzz/). This is what CI runs.
#
#   scripts/test.sh [--quick] [CTEST ARGS...]
#     --quick      the normal suite only (a minute or two once built)
#     CTEST ARGS   go to both ctest runs (for example -R Prefs)
# Environment: ZIPFOOT_BUILD_DIR (normal suite, default build), ZIPFOOT_ASAN_BUILD_DIR,
# ZIPFOOT_FUZZ_BUILD_DIR, ZIPFOOT_FUZZ_SMOKE_SECONDS (each fuzz target's time, default 5).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi

build="${ZIPFOOT_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j "$(nproc)" "$@")
if [ "$quick" -eq 1 ]; then exit 0; fi

echo "== the tests again under ASan + UBSan"
"$root/scripts/sanitize.sh" "$@"
echo "== fuzz smoke"
"$root/scripts/fuzz.sh" "${ZIPFOOT_FUZZ_SMOKE_SECONDS:-5}"
