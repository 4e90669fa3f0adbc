#!/usr/bin/env bash
# A new player's first adverts, in a virtual X display against our own game server, room server
# and advert service on 127.0.0.1 (free ports, fresh data in a temporary folder), with a
# screenshot at each step: consent form → "Accept all" → first race (A/D) → result → video bonus
# (its countdown over the video) → reward earned → coins on the title → tutorial skipped, daily
# bonus → level select with the house video → second race → result → "Retry": the interstitial
# between the screens → closed → back at the level select and its house video.
#
#   scripts/advert_tour.sh LOCALE OUT_DIR       e.g. en_US.UTF-8 /tmp/adtour (or ja_JP.UTF-8)
#
# The advert service runs on config/adservice-tour.json: every network fills every request, so
# each advert is there when the player reaches it. The game's settings and the remote
# configuration are the shipped ones pointed at these servers. Needs xvfb-run, xdotool,
# ImageMagick, jq and curl (scripts/setup.sh --tour). It ends by checking the advert service's
# count (one reward, one interstitial shown) and the house video in the cache folder.
set -euo pipefail
if [ $# -ne 2 ]; then
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
# The clicks below are places in a 1280×720 window.
width=1280 height=720
# shellcheck source=lib/tour.sh
. "$root/scripts/lib/tour.sh"
tour_in_xvfb "$width" "$height" "$0" "$@"
locale=$1 out=$2
mkdir -p "$out"
tmp="$(mktemp -d)" game=""
export ZIPFOOT_GAMESERVER_DATA="$tmp/gameserver" ZIPFOOT_ROOMSERVER_DATA="$tmp/roomserver" \
  ZIPFOOT_ADSERVICE_DATA="$tmp/adservice"
cleanup() {
  kill "$game" 2>/dev/null || true
  "$root/scripts/adservice.sh" stop >/dev/null || true
  "$root/scripts/roomserver.sh" stop >/dev/null || true
  "$root/scripts/gameserver.sh" stop >/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Each server on a port the system picks; its "listening on" line says which. The game server
# serves a copy of the shipped remote configuration, its addresses pointed at these servers.
port_of() { sed -n 's/.* listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' | tail -n 1; }
mkdir -p "$tmp/adorder"
jq --arg d "$tmp/adorder" '.adorderDir = $d' "$root/config/gameserver.json" >"$tmp/gameserver.json"
gameport="$("$root/scripts/gameserver.sh" start --settings "$tmp/gameserver.json" \
  --listen 127.0.0.1:0 | port_of)"
roomport="$("$root/scripts/roomserver.sh" start --listen 127.0.0.1:0 | port_of)"
adport="$("$root/scripts/adservice.sh" start --settings "$root/config/adservice-tour.json" \
  --listen 127.0.0.1:0 | port_of)"
[ -n "$gameport" ] && [ -n "$roomport" ] && [ -n "$adport" ] ||
  { echo "advert_tour: a server did not start" >&2; exit 1; }
for f in "$root"/config/adorder/*.txt; do
  sed -e "s|127\.0\.0\.1:8780/|127.0.0.1:$gameport/|g" -e "s|127\.0\.0\.1:8782/|127.0.0.1:$adport/|g" \
    "$f" >"$tmp/adorder/$(basename "$f")"
done
jq --arg g "http://127.0.0.1:$gameport/" --arg r "127.0.0.1:$roomport" \
  --arg a "http://127.0.0.1:$adport/" \
  '.gameServerBase = $g | .configServerBase = $g | .roomServer = $r | .adServiceBase = $a' \
  "$root/config/settings.json" >"$tmp/settings.json"

# A new player: fresh profile and a fresh cache folder (where the house video is kept).
export XDG_CACHE_HOME="$tmp/cache"
tour_start_game "$width" "$height" "$locale" --data-dir "$tmp/profile" \
  --settings "$tmp/settings.json" --mute
sleep 7  # the splash gives way to the title, and a first launch asks for consent
shot consent-form
click 940 620 2; shot consent-accepted
click 240 130 3; shot tap-layout          # Time Attack
click 640 470 2; shot how-to-play         # the middle layout
click 770 550 3                           # I'm ready
taps 3; shot race
taps 20; sleep 6; shot result-video-offer
click 1080 440 1.2; shot video-countdown  # the video bonus
sleep 5.5; shot video-reward-earned
click 1168 36 1.5; shot coins-added       # close
click 310 630 3; shot title-coins         # back to the title
click 240 678 2; shot daily-bonus         # skip the tutorial; the day's bonus comes
click 640 545 2                           # collect
click 240 130 3; shot level-select        # Time Attack
sleep 2; shot house-video                 # downloaded once, sliding in, looping
click 340 310 3                           # level 1
taps 22; sleep 6; shot second-result
click 970 630 1.2; shot interstitial-wait # retry
sleep 3.5; shot interstitial-close
click 1168 36 3.5; shot level-select-again # the house video again, from the cache

stats="$(curl -s "http://127.0.0.1:$adport/ads/v1/stats")"
rewards="$(jq '[.networks[][].rewards] | add' <<<"$stats")"
instes="$(jq '[.networks[].interstitial.impressions // 0] | add' <<<"$stats")"
cached="$(find "$XDG_CACHE_HOME/zipfoot/MyAdVideo" -name '*.mp4' -size +0 2>/dev/null | wc -l)"
echo "advert_tour: $tour_shots screenshots in $out; the advert service counted $rewards reward(s)" \
  "and $instes interstitial(s) shown; $cached house video(s) cached"
[ "$rewards" = 1 ] && [ "$instes" = 1 ] && [ "$cached" = 1 ]
