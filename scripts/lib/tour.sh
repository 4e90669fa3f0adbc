# shellcheck shell=bash disable=SC2154  # the tour script that sources this sets root, build, out
# What the scripted tours share: the game in a virtual X display, found by its window title, and
# the player's hands (keys, clicks, A/D taps) with a numbered screenshot at each step.

# tour_in_xvfb WIDTH HEIGHT SCRIPT ARGS...
# Installs the tour tools, builds when needed and runs the script again inside a virtual display
# a little larger than the window; returns only in that inner run.
tour_in_xvfb() {
  local width=$1 height=$2
  shift 2
  [ -n "${ZIPFOOT_TOUR_INNER:-}" ] && return 0
  "$root/scripts/setup.sh" --tour
  [ -x "$build/zipfoot" ] || "$root/scripts/build.sh"
  exec env ZIPFOOT_TOUR_INNER=1 xvfb-run -a -s "-screen 0 $((width + 64))x$((height + 64))x24" "$@"
}

# tour_start_game WIDTH HEIGHT LOCALE GAME_ARGS...
# Starts the game in LOCALE (its language follows it) with the log in $out/game.log, waits for
# its window and puts it at the top left at WIDTH×HEIGHT. Sets `game` (the pid) and `win`.
tour_start_game() {
  local width=$1 height=$2 locale=$3
  shift 3
  LANG="$locale" LANGUAGE="${locale%%_*}" "$build/zipfoot" "$@" >"$out/game.log" 2>&1 &
  game=$!
  win=""
  for _ in $(seq 1 50); do
    win="$(xdotool search --name Zipfoot 2>/dev/null | head -1 || true)"
    [ -n "$win" ] && break
    sleep 0.2
  done
  [ -n "$win" ] || { echo "tour: no game window" >&2; return 1; }
  xdotool windowmove "$win" 0 0
  xdotool windowsize "$win" "$width" "$height"
}

tour_shots=0
# shot NAME: the window as it is now, as $out/NN-NAME.png. A game that has ended (crashed) ends
# the tour with its log's last lines.
shot() {
  if ! kill -0 "$game" 2>/dev/null; then
    echo "tour: the game ended before the screenshot '$1'; the end of $out/game.log:" >&2
    tail -n 5 "$out/game.log" >&2
    exit 1
  fi
  tour_shots=$((tour_shots + 1))
  import -window "$win" "$out/$(printf %02d "$tour_shots")-$1.png"
}
# key KEY [PAUSE]
key() {
  xdotool key "$1"
  sleep "${2:-0.4}"
}
# click X Y [PAUSE]: a left click at window coordinates.
click() {
  xdotool mousemove --window "$win" "$1" "$2" click 1
  sleep "${3:-0.6}"
}
# taps SECONDS: alternate A and D, as fast as a thumb or two would.
taps() {
  local end=$((SECONDS + $1))
  while [ $SECONDS -lt $end ]; do
    xdotool key a
    sleep 0.07
    xdotool key d
    sleep 0.07
  done
}
