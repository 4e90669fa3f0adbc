#!/usr/bin/env bash
# Starts, stops or inspects the local room server (127.0.0.1:8781 by default), so that the game
# started with scripts/play.sh finds rooms for the online race. Its log lives in build/roomserver/
# (or $ZIPFOOT_ROOMSERVER_DATA).
#
#   scripts/roomserver.sh start [--listen ADDR:PORT] [--max-users N] | stop | status
set -euo pipefail
# shellcheck disable=SC2034  # the settings below are read by server_command
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
exe="$build/zipfoot-roomserver"
data="${ZIPFOOT_ROOMSERVER_DATA:-$build/roomserver}"
settings="$root/config/roomserver.json"
label="room server"
usage="start [--listen ADDR:PORT] [--max-users N] | stop | status"
start_args=()
# shellcheck source=lib/daemon.sh
. "$root/scripts/lib/daemon.sh"
server_command "$@"
