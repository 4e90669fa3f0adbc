#!/usr/bin/env bash
# Starts, stops or inspects the local room server (127.0.0.1:8781 by default), so that the game
# started with scripts/play.sh finds rooms for the online race. Its log lives in build/roomserver/.
#
#   scripts/roomserver.sh start [--listen ADDR:PORT] [--max-users N] | stop | status
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
exe="$build/zipfoot-roomserver"
data="${ZIPFOOT_ROOMSERVER_DATA:-$build/roomserver}"
pidfile="$data/server.pid"
settings="$root/config/roomserver.json"

ensure_built() {
  if [ ! -x "$exe" ]; then
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh"
  fi
}

# shellcheck source=lib/daemon.sh
. "$root/scripts/lib/daemon.sh"

case "${1:-}" in
  start)
    ensure_built
    mkdir -p "$data"
    daemon_start "room server" "$pidfile" "$data/server.log" "$exe" --settings "$settings" "${@:2}"
    ;;
  stop)
    daemon_stop "$pidfile" zipfoot-roomserver
    ;;
  status)
    if daemon_running "$pidfile" zipfoot-roomserver; then
      echo "running (pid $(cat "$pidfile")), log in $data/server.log"
    else
      echo "not running"
      exit 3
    fi
    ;;
  *)
    echo "usage: $0 start [--listen ADDR:PORT] [--max-users N] | stop | status" >&2
    exit 2
    ;;
esac
