#!/usr/bin/env bash
# Starts, stops or inspects the local advert service (127.0.0.1:8782 by default): the three
# advert networks the game loads its adverts from. Its creatives and log live in
# build/adservice/ (or $ZIPFOOT_ADSERVICE_DATA).
#
#   scripts/adservice.sh start [--listen ADDR:PORT] | stop | status
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
exe="$build/zipfoot-adservice"
data="${ZIPFOOT_ADSERVICE_DATA:-$build/adservice}"
pidfile="$data/server.pid"
settings="$root/config/adservice.json"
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
    daemon_start "advert service" "$pidfile" "$data/server.log" \
      "$exe" --settings "$settings" --data-dir "$data/creatives" "${@:2}"
    ;;
  stop)
    daemon_stop "$pidfile" zipfoot-adservice
    ;;
  status)
    if daemon_running "$pidfile" zipfoot-adservice; then
      echo "running (pid $(cat "$pidfile")), creatives and log in $data"
    else
      echo "not running"
      exit 3
    fi
    ;;
  *)
    echo "usage: $0 start [--listen ADDR:PORT] | stop | status" >&2
    exit 2
    ;;
esac
