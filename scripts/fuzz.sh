#!/usr/bin/env bash
# Builds the libFuzzer targets (every fuzz/*.cpp) with Clang into build-fuzz/ and runs them.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each named target (default: all) for SECONDS (default 60)
#
# A target starts from fuzz/seeds/TARGET/ (when there is one); its corpus grows in
# build-fuzz/corpus/TARGET; a crash leaves its input in
# build-fuzz/crashes/ and makes the script exit non-zero. Environment: ZIPFOOT_FUZZ_BUILD_DIR
# (default build-fuzz), ZIPFOOT_FUZZ_JOBS (build jobs, default nproc).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds=60
if [[ $# -gt 0 && "$1" =~ ^[0-9]+$ ]]; then seconds="$1"; shift; fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
for t in "${targets[@]}"; do
  if [ ! -f "$root/fuzz/$t.cpp" ]; then echo "fuzz.sh: no target fuzz/$t.cpp" >&2; exit 2; fi
done

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZIPFOOT_FUZZ=ON -DZIPFOOT_TESTS=OFF -DZIPFOOT_BENCH=OFF >/dev/null
cmake --build "$build" -j "${ZIPFOOT_FUZZ_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/crashes"
failed=()
for t in "${targets[@]}"; do
  corpus=("$build/corpus/$t")
  mkdir -p "${corpus[0]}"
  # Hand-made starting inputs, read but never written.
  if [ -d "$root/fuzz/seeds/$t" ]; then corpus+=("$root/fuzz/seeds/$t"); fi
  echo "== fuzz $t for ${seconds}s"
  if ! "$build/fuzz_$t" "${corpus[@]}" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" \
      2>"$build/fuzz_$t.log"; then
    tail -n 40 "$build/fuzz_$t.log" >&2
    failed+=("$t")
  else
    grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz_$t.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failures in ${failed[*]}; inputs in $build/crashes/" >&2
  exit 1
fi
