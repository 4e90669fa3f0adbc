#!/usr/bin/env bash
# Builds optimised and runs the benchmarks and load drivers, printing their figures.
# Pass names to run only some: scripts/bench.sh engine_bench profile_bench
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export ZIPFOOT_BUILD_DIR="${ZIPFOOT_BUILD_DIR:-$root/build-release}"
export ZIPFOOT_BUILD_TYPE=Release
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for src in "$root"/bench/*.cpp; do names+=("$(basename "$src" .cpp)"); done
fi
if [[ " ${names[*]} " == *" gameserver_load "* ]] && ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  echo "gameserver_load: nginx is not installed, so no side-by-side figure (scripts/setup.sh --bench adds it)"
fi
for name in "${names[@]}"; do
  echo "== $name"
  "$ZIPFOOT_BUILD_DIR/$name"
done
