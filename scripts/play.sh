#!/usr/bin/env bash
# Sets up, builds, starts the local game server and room server (127.0.0.1) and then the game.
# Extra arguments go to the game (see README); the servers keep running (scripts/gameserver.sh stop,
# scripts/roomserver.sh stop).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/scripts/gameserver.sh" start || echo "zipfoot: the local game server did not start; playing offline" >&2
"$root/scripts/roomserver.sh" start || echo "zipfoot: the local room server did not start; no online races" >&2
exec "$build/zipfoot" --settings "$root/config/settings.json" "$@"
