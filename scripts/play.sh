#!/usr/bin/env bash
# Sets up, builds, starts the local game server, room server and advert service (127.0.0.1) and
# then the game.
#
#   scripts/play.sh [GAME OPTIONS]      (scripts/play.sh --help lists them)
#
# The servers keep running after the game quits (scripts/gameserver.sh stop, scripts/roomserver.sh
# stop); with --help or an option the game does not know, neither is started. Environment:
# ZIPFOOT_BUILD_DIR (default build), ZIPFOOT_GAMESERVER_DATA, ZIPFOOT_ROOMSERVER_DATA.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
game=("$build/zipfoot" --settings "$root/config/settings.json")
for arg in "$@"; do
  if [ "$arg" = "--help" ] || [ "$arg" = "-h" ]; then
    "${game[@]}" --help
    echo
    echo "scripts/play.sh starts the local game server and room server before the game; they keep"
    echo "running after it (scripts/gameserver.sh stop, scripts/roomserver.sh stop). Quit the game"
    echo "by closing its window, or with Ctrl+C in this terminal."
    exit 0
  fi
done
# A bad option stops here, before any server is started.
"${game[@]}" --check-options "$@"
"$root/scripts/gameserver.sh" start || echo "zipfoot: the local game server did not start; playing offline" >&2
"$root/scripts/roomserver.sh" start || echo "zipfoot: the local room server did not start; no online races" >&2
"$root/scripts/adservice.sh" start || echo "zipfoot: the local advert service did not start; no adverts" >&2
echo "zipfoot: the servers keep running after the game; scripts/gameserver.sh stop, scripts/roomserver.sh stop and scripts/adservice.sh stop end them"
exec "${game[@]}" "$@"
