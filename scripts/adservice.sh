#!/usr/bin/env bash
# Starts, stops or inspects the local advert service (127.0.0.1:8782 by default): the three
# advert networks the game loads its adverts from. Its creatives and log live in
# build/adservice/ (or $ZIPFOOT_ADSERVICE_DATA).
#
#   scripts/adservice.sh start [--listen ADDR:PORT] | stop | status
set -euo pipefail
# shellcheck disable=SC2034  # the settings below are read by server_command
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
exe="$build/zipfoot-adservice"
data="${ZIPFOOT_ADSERVICE_DATA:-$build/adservice}"
settings="$root/config/adservice.json"
label="advert service"
usage="start [--listen ADDR:PORT] | stop | status"
start_args=(--data-dir "$data/creatives")
# shellcheck source=lib/daemon.sh
. "$root/scripts/lib/daemon.sh"
server_command "$@"
