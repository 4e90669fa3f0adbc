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
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
exe="$build/zipfoot-gameserver"
data="${ZIPFOOT_GAMESERVER_DATA:-$build/gameserver}"
pidfile="$data/server.pid"
settings="$root/config/gameserver.json"
# shellcheck source=lib/daemon.sh
. "$root/scripts/lib/daemon.sh"

ensure_built() {
  if [ ! -x "$exe" ]; then
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh"
  fi
}

case "${1:-}" in
  start)
    ensure_built
    mkdir -p "$data"
    daemon_start "game server" "$pidfile" "$data/server.log" \
      "$exe" --settings "$settings" --data-dir "$data" "${@:2}"
    ;;
  stop)
    daemon_stop "$pidfile" zipfoot-gameserver
    ;;
  status)
    if daemon_running "$pidfile" zipfoot-gameserver; then
      echo "running (pid $(cat "$pidfile")), data in $data"
    else
      echo "not running"
      exit 3
    fi
    ;;
  present)
    ensure_built
    exec "$exe" present --settings "$settings" --data-dir "$data" "${@:2}"
    ;;
  *)
    echo "usage: $0 start [--listen ADDR:PORT] | stop | status | present USERID COINS DRINKS MESSAGE" >&2
    exit 2
    ;;
esac
