# shellcheck shell=bash disable=SC2154  # the server script that sources this sets exe, data, ...
# Starting, watching and stopping a local server in the background; sourced by
# scripts/gameserver.sh, scripts/roomserver.sh and scripts/adservice.sh. Each server writes its pid
# file and a log of its own in its data folder.

# True while the pid is a live (not zombie) process whose command line names `name`.
daemon_alive() {
  local pid="$1" name="$2" state
  [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] || return 1
  state="$(sed -e 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)" || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "$name"
}

# daemon_running PIDFILE NAME
daemon_running() { [ -f "$1" ] && daemon_alive "$(cat "$1")" "$2"; }

# daemon_start LABEL PIDFILE LOG COMMAND...
# Succeeds only when the process it started writes "listening on" into its log; when that process
# ends first, its own output is shown and the result is 1. Each start begins a new log (the
# previous one is kept as LOG.1), so no line of an earlier run can pass for this one.
daemon_start() {
  local label="$1" pidfile="$2" log="$3" name pid code
  shift 3
  name="$(basename "$1")"
  if daemon_running "$pidfile" "$name"; then
    echo "already running (pid $(cat "$pidfile"))"
    return 0
  fi
  if [ -f "$log" ]; then mv -f "$log" "$log.1"; fi
  nohup "$@" >"$log" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$pidfile"
  for _ in $(seq 100); do
    if ! daemon_alive "$pid" "$name"; then
      code=0
      wait "$pid" || code=$?
      rm -f "$pidfile"
      echo "the $label did not start (exit code $code):" >&2
      cat "$log" >&2
      return 1
    fi
    if grep -q "listening on" "$log"; then
      grep "listening on" "$log" | tail -n 1
      return 0
    fi
    sleep 0.1
  done
  echo "the $label (pid $pid) did not say it was listening within 10 s; see $log" >&2
  return 1
}

# daemon_stop PIDFILE NAME
daemon_stop() {
  local pidfile="$1" name="$2" pid
  if daemon_running "$pidfile" "$name"; then
    pid="$(cat "$pidfile")"
    kill "$pid"
    for _ in $(seq 50); do daemon_alive "$pid" "$name" || break; sleep 0.1; done
    if daemon_alive "$pid" "$name"; then
      echo "pid $pid did not stop within 5 s" >&2
      return 1
    fi
    echo "stopped"
  else
    echo "not running"
  fi
  rm -f "$pidfile"
}

# Builds the game and its servers on first use (a fresh clone has no build folder yet).
daemon_ensure_built() {
  if [ ! -x "$exe" ]; then
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh"
  fi
}

# server_command start [OPTIONS...] | stop | status
# What every server script offers. The script sets, before calling it: root, exe, data, settings,
# label (for messages), usage (its command summary) and the array start_args (what `start` passes
# besides --settings and the OPTIONS given after `start`). `status` exits 3 when none runs.
server_command() {
  local name pidfile="$data/server.pid"
  name="$(basename "$exe")"
  case "${1:-}" in
    start)
      daemon_ensure_built
      mkdir -p "$data"
      daemon_start "$label" "$pidfile" "$data/server.log" \
        "$exe" --settings "$settings" "${start_args[@]}" "${@:2}"
      ;;
    stop)
      daemon_stop "$pidfile" "$name"
      ;;
    status)
      if daemon_running "$pidfile" "$name"; then
        echo "running (pid $(cat "$pidfile")), data and log in $data"
      else
        echo "not running"
        exit 3
      fi
      ;;
    *)
      echo "usage: $0 $usage" >&2
      exit 2
      ;;
  esac
}
