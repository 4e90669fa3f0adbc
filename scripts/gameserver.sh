#!/usr/bin/env bash
# Starts, stops or inspects the local game server (127.0.0.1:8780 by default), so that the game
# started with scripts/play.sh talks to a real server. Its database and log live in
# build/gameserver/ (or $ZIPFOOT_GAMESERVER_DATA); `rm -rf build` deletes them.
#
#   scripts/gameserver.sh start [--listen ADDR:PORT] | stop | status | present USERID COINS DRINKS MESSAGE
#
# `start` succeeds only when the server it started says it is listening; a server that cannot
# start ends the script with its own message and exit code 1. `status` exits 3 when none runs.
# Environment: ZIPFOOT_BUILD_DIR (default build), ZIPFOOT_GAMESERVER_DATA (default
# $ZIPFOOT_BUILD_DIR/gameserver).
set -euo pipefail
# shellcheck disable=SC2034  # the settings below are read by server_command
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
exe="$build/zipfoot-gameserver"
data="${ZIPFOOT_GAMESERVER_DATA:-$build/gameserver}"
settings="$root/config/gameserver.json"
label="game server"
usage="start [--listen ADDR:PORT] | stop | status | present USERID COINS DRINKS MESSAGE"
start_args=(--data-dir "$data")
# shellcheck source=lib/daemon.sh
. "$root/scripts/lib/daemon.sh"

if [ "${1:-}" = present ]; then
  daemon_ensure_built
  exec "$exe" present --settings "$settings" --data-dir "$data" "${@:2}"
fi
server_command "$@"
