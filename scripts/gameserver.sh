#!/usr/bin/env bash
# Starts, stops or inspects the local game server (127.0.0.1:8780 by default), so that the game
# started with scripts/play.sh talks to a real server. Its database lives in build/gameserver/.
#
#   scripts/gameserver.sh start | stop | status | present USERID COINS DRINKS MESSAGE
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
exe="$build/zipfoot-gameserver"
data="${ZIPFOOT_GAMESERVER_DATA:-$build/gameserver}"
pidfile="$data/server.pid"
settings="$root/config/gameserver.json"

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
    nohup "$exe" --settings "$settings" --data-dir "$data" "${@:2}" >>"$data/server.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 50); do
      if grep -q "listening on" "$data/server.log" 2>/dev/null && running; then
        tail -n 1 "$data/server.log"; exit 0
      fi
      sleep 0.1
    done
    echo "the server did not start; see $data/server.log" >&2
    exit 1
    ;;
  stop)
    if running; then kill "$(cat "$pidfile")"; echo "stopped"; else echo "not running"; fi
    rm -f "$pidfile"
    ;;
  status)
    if running; then echo "running (pid $(cat "$pidfile")), data in $data"; else echo "not running"; fi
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
