#!/usr/bin/env bash
# A new player's tour with the keyboard alone, in a virtual X display, with a screenshot at each
# step: start → consent ("Accept all") → tap-button layout → how to play → race (A/D) → pause
# (Escape) → resume → result → share (preview, "Share it", sheet) → title → settings → language
# switched from the keyboard → back to the title. With a fresh profile in a temporary folder and
# the shipped settings: it talks to the local servers of scripts/play.sh when they run, else it
# plays offline.
#
#   scripts/keyboard_tour.sh WIDTH HEIGHT LOCALE OUT_DIR     e.g. 480 720 en_US.UTF-8 /tmp/tour
#
# Needs xvfb-run, xdotool and ImageMagick's import (scripts/setup.sh --tour installs them).
# The keys follow the screens as a fresh profile sees them; look at the PNGs to judge them.
set -euo pipefail
if [ $# -ne 4 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
# shellcheck source=lib/tour.sh
. "$root/scripts/lib/tour.sh"
tour_in_xvfb "$1" "$2" "$0" "$@"
width=$1 height=$2 locale=$3 out=$4
mkdir -p "$out"
data="$(mktemp -d)" game=""
trap 'kill "$game" 2>/dev/null || true; rm -rf "$data"' EXIT
tour_start_game "$width" "$height" "$locale" --data-dir "$data" --mute
sleep 7  # the splash gives way to the title and its fade ends
# A first launch asks for advert consent; the first focus is "Accept all".
shot consent
key Tab; key Return 1.5; shot title
key Tab; key Return 2.5; shot layout-choice
key Tab; key Return 1.5; shot how-to-play
key Tab; key Return 3; taps 2; shot race
key Escape 0.6; shot paused
key Escape 0.4; shot resumed
taps 22; sleep 6; shot result
# Title, up to the stats button, right to the video offer, down to the share button.
key Tab; key Up; key Right; key Down; shot share-focused
key Return 1.2; shot preview
key Tab; shot share-it-focused
key Return 0.8; shot sheet
key Escape 0.5; shot sheet-closed
key Escape 3; shot title-again
key Tab; key Down; key Down; shot settings-focused
key Return 2; shot settings
# Back, a layout, the language, the name line; up again to the language.
key Tab; key Down; key Down; key Down; shot name-line-focused
key Up; shot language-focused
if [ "${locale%%_*}" != ja ]; then key Right; fi  # to 日本語; from Japanese, English is focused
shot language-chosen
key Return 0.6; shot language-switched
key Escape 2.5; shot title-new-language
echo "keyboard_tour: $tour_shots screenshots in $out"
