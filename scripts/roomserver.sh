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

running() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

case "${1:-}" in
  start)
    ensure_built
    mkdir -p "$data"
    if running; then echo "already running (pid $(cat "$pidfile"))"; exit 0; fi
    : >"$data/server.log"
    nohup "$exe" --settings "$settings" "${@:2}" >>"$data/server.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 50); do
      if grep -q "listening on" "$data/server.log" 2>/dev/null && running; then
        grep "listening on" "$data/server.log" | tail -n 1; exit 0
      fi
      sleep 0.1
    done
    echo "the room server did not start; see $data/server.log" >&2
    exit 1
    ;;
  stop)
    if running; then kill "$(cat "$pidfile")"; echo "stopped"; else echo "not running"; fi
    rm -f "$pidfile"
    ;;
  status)
    if running; then echo "running (pid $(cat "$pidfile")), log in $data/server.log"; else echo "not running"; fi
    ;;
  *)
    echo "usage: $0 start [--listen ADDR:PORT] [--max-users N] | stop | status" >&2
    exit 2
    ;;
esac
