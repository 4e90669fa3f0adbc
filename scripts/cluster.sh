#!/usr/bin/env bash
# A local multi-node Zipfoot on one machine: a private PostgreSQL cluster and a Redis server,
# three game servers on them behind nginx, and two room servers registered in Redis. Everything
# listens on 127.0.0.1 and lives in build/cluster/ (or $ZIPFOOT_CLUSTER_DIR); the game's settings
# file for it is written there as settings.json:
#
#   scripts/cluster.sh up | down | status
#   build/zipfoot --settings build/cluster/settings.json
#
# PostgreSQL refuses to run as root; as root its programs run as the unprivileged "postgres" user
# of Debian's package. The PostgreSQL and Redis passwords are made at random on the first `up` and
# kept in owner-only files of the cluster folder; the servers get them from the environment.
# Ports start at $ZIPFOOT_CLUSTER_PORT (default 8790): PostgreSQL, Redis, nginx, the three game
# servers, then the two room servers (UDP).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZIPFOOT_BUILD_DIR:-$root/build}"
dir="${ZIPFOOT_CLUSTER_DIR:-$build/cluster}"
base="${ZIPFOOT_CLUSTER_PORT:-8790}"
pg_port=$base
redis_port=$((base + 1))
lb_port=$((base + 2))
game_ports=($((base + 3)) $((base + 4)) $((base + 5)))
room_ports=($((base + 6)) $((base + 7)))
# shellcheck source=lib/daemon.sh
. "$root/scripts/lib/daemon.sh"

pg_bin() {
  local found
  found="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [ -z "$found" ] || [ ! -x "$found/pg_ctl" ]; then
    echo "PostgreSQL is not installed: run scripts/setup.sh" >&2
    exit 1
  fi
  echo "$found"
}

# Runs a PostgreSQL program as the user that owns the cluster.
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- env PGPASSFILE="$dir/pgpass" "$@"
  else
    env PGPASSFILE="$dir/pgpass" "$@"
  fi
}

secret() { head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

pg_up() {
  local bin
  bin="$(pg_bin)"
  if [ ! -f "$dir/pg/data/PG_VERSION" ]; then
    mkdir -p "$dir/pg"
    (umask 077 && secret >"$dir/pg-password")
    if [ "$(id -u)" -eq 0 ]; then
      if ! id postgres >/dev/null 2>&1; then
        echo "running as root and there is no \"postgres\" user to run PostgreSQL" >&2
        exit 1
      fi
      chown -R postgres "$dir/pg" "$dir/pg-password" "$dir/pgpass"
      chmod 755 "$dir"
    fi
    as_pg "$bin/initdb" -D "$dir/pg/data" -U zipfoot -A scram-sha-256 \
      --pwfile="$dir/pg-password" -E UTF8 --no-instructions >"$dir/pg/initdb.log" 2>&1 ||
      { cat "$dir/pg/initdb.log" >&2; exit 1; }
  fi
  # Any port: the cluster may come up on other ports (ZIPFOOT_CLUSTER_PORT) than at its first start.
  (umask 077 && echo "127.0.0.1:*:*:zipfoot:$(cat "$dir/pg-password")" >"$dir/pgpass")
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir/pgpass"; fi
  if as_pg "$bin/pg_ctl" -D "$dir/pg/data" status >/dev/null 2>&1; then
    echo "postgresql: already running"
  else
    as_pg "$bin/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/postgres.log" -w -s \
      -o "-p $pg_port -k $dir/pg -c listen_addresses=127.0.0.1" start ||
      { tail -n 20 "$dir/pg/postgres.log" >&2; exit 1; }
    echo "postgresql: listening on 127.0.0.1:$pg_port"
  fi
  if ! as_pg "$bin/psql" -h 127.0.0.1 -p "$pg_port" -U zipfoot -d postgres -tAc \
      "SELECT 1 FROM pg_database WHERE datname = 'zipfoot'" | grep -q 1; then
    as_pg "$bin/createdb" -h 127.0.0.1 -p "$pg_port" -U zipfoot zipfoot
  fi
}

redis_up() {
  mkdir -p "$dir/redis"
  if [ ! -f "$dir/redis-password" ]; then (umask 077 && secret >"$dir/redis-password"); fi
  if daemon_running "$dir/redis/redis.pid" redis-server; then
    echo "redis: already running"
    return
  fi
  (umask 077 && cat >"$dir/redis/redis.conf" <<CONF
bind 127.0.0.1
port $redis_port
protected-mode yes
daemonize yes
pidfile $dir/redis/redis.pid
logfile $dir/redis/redis.log
dir $dir/redis
save ""
appendonly no
# When memory runs short only keys that expire anyway go, least recently used first: old request
# guard values before anything else; the rankings never.
maxmemory ${ZIPFOOT_CLUSTER_REDIS_MB:-1024}mb
maxmemory-policy volatile-lru
requirepass $(cat "$dir/redis-password")
CONF
  )
  redis-server "$dir/redis/redis.conf"
  for _ in $(seq 50); do
    if daemon_running "$dir/redis/redis.pid" redis-server; then
      echo "redis: listening on 127.0.0.1:$redis_port"
      return
    fi
    sleep 0.1
  done
  echo "redis did not start; see $dir/redis/redis.log" >&2
  exit 1
}

games_up() {
  local i port
  for i in 0 1 2; do
    port=${game_ports[$i]}
    mkdir -p "$dir/game$i"
    cat >"$dir/game$i/gameserver.json" <<JSON
{
  "listen": "127.0.0.1:$port",
  "requestCheckHead": "zF7q",
  "requestCheckTail": "Kp3xW9mL",
  "adorderDir": "$root/config/adorder",
  "threads": 4,
  "storage": "postgres",
  "postgres": "host=127.0.0.1 port=$pg_port dbname=zipfoot user=zipfoot",
  "postgresConnections": 8,
  "rankIndex": "redis",
  "redis": "127.0.0.1:$redis_port"
}
JSON
    PGPASSFILE="$dir/pgpass" ZIPFOOT_REDIS_PASSWORD="$(cat "$dir/redis-password")" \
      daemon_start "game server $i" "$dir/game$i/server.pid" "$dir/game$i/server.log" \
      "$build/zipfoot-gameserver" --settings "$dir/game$i/gameserver.json" >/dev/null
    echo "game server $i: listening on 127.0.0.1:$port"
  done
}

nginx_up() {
  mkdir -p "$dir/nginx"
  if daemon_running "$dir/nginx/nginx.pid" nginx; then
    echo "nginx: already running"
    return
  fi
  cat >"$dir/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $dir/nginx/body;
  proxy_temp_path $dir/nginx/proxy;
  fastcgi_temp_path $dir/nginx/fastcgi;
  uwsgi_temp_path $dir/nginx/uwsgi;
  scgi_temp_path $dir/nginx/scgi;
  upstream zipfoot_game {
    server 127.0.0.1:${game_ports[0]} max_fails=1 fail_timeout=2s;
    server 127.0.0.1:${game_ports[1]} max_fails=1 fail_timeout=2s;
    server 127.0.0.1:${game_ports[2]} max_fails=1 fail_timeout=2s;
    keepalive 64;
  }
  server {
    listen 127.0.0.1:$lb_port;
    location / {
      proxy_pass http://zipfoot_game;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      # A request that reached no server goes to the next; one a server began is never repeated.
      proxy_next_upstream error timeout;
      proxy_connect_timeout 1s;
    }
  }
}
CONF
  nginx -p "$dir/nginx" -c "$dir/nginx/nginx.conf" -e "$dir/nginx/error.log"
  echo "nginx: listening on 127.0.0.1:$lb_port"
}

rooms_up() {
  local i port
  for i in 0 1; do
    port=${room_ports[$i]}
    mkdir -p "$dir/room$i"
    ZIPFOOT_REDIS_PASSWORD="$(cat "$dir/redis-password")" \
      daemon_start "room server $i" "$dir/room$i/server.pid" "$dir/room$i/server.log" \
      "$build/zipfoot-roomserver" --settings "$root/config/roomserver.json" \
      --listen "127.0.0.1:$port" --registry "127.0.0.1:$redis_port" >/dev/null
    echo "room server $i: listening on 127.0.0.1:$port"
  done
}

settings_up() {
  sed -e "s|\"gameServerBase\": *\"[^\"]*\"|\"gameServerBase\": \"http://127.0.0.1:$lb_port/\"|" \
      -e "s|\"configServerBase\": *\"[^\"]*\"|\"configServerBase\": \"http://127.0.0.1:$lb_port/\"|" \
      -e "s|\"roomServer\": *\"[^\"]*\"|\"roomServer\": \"127.0.0.1:${room_ports[0]}\"|" \
      "$root/config/settings.json" >"$dir/settings.json"
  echo "the game's settings: $dir/settings.json"
}

up() {
  if [ ! -x "$build/zipfoot-gameserver" ] || [ ! -x "$build/zipfoot-roomserver" ]; then
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh"
  fi
  command -v nginx >/dev/null || { echo "nginx is not installed: scripts/setup.sh --bench" >&2; exit 1; }
  mkdir -p "$dir"
  pg_up
  redis_up
  games_up
  nginx_up
  rooms_up
  settings_up
}

down() {
  local i bin
  for i in 1 0; do daemon_stop "$dir/room$i/server.pid" zipfoot-roomserver >/dev/null || true; done
  if daemon_running "$dir/nginx/nginx.pid" nginx; then kill -QUIT "$(cat "$dir/nginx/nginx.pid")"; fi
  for i in 2 1 0; do daemon_stop "$dir/game$i/server.pid" zipfoot-gameserver >/dev/null || true; done
  if daemon_running "$dir/redis/redis.pid" redis-server; then kill "$(cat "$dir/redis/redis.pid")"; fi
  if [ -f "$dir/pg/data/PG_VERSION" ]; then
    bin="$(pg_bin)"
    as_pg "$bin/pg_ctl" -D "$dir/pg/data" -m fast -s stop 2>/dev/null || true
  fi
  echo "cluster stopped (its data stays in $dir)"
}

status() {
  local i bad=0 bin
  bin="$(pg_bin)"
  if [ -f "$dir/pg/data/PG_VERSION" ] && as_pg "$bin/pg_ctl" -D "$dir/pg/data" status >/dev/null 2>&1; then
    echo "postgresql 127.0.0.1:$pg_port: running"
  else
    echo "postgresql 127.0.0.1:$pg_port: not running"; bad=1
  fi
  for pair in "redis:$dir/redis/redis.pid:redis-server:$redis_port" \
              "nginx:$dir/nginx/nginx.pid:nginx:$lb_port" \
              "game server 0:$dir/game0/server.pid:zipfoot-gameserver:${game_ports[0]}" \
              "game server 1:$dir/game1/server.pid:zipfoot-gameserver:${game_ports[1]}" \
              "game server 2:$dir/game2/server.pid:zipfoot-gameserver:${game_ports[2]}" \
              "room server 0:$dir/room0/server.pid:zipfoot-roomserver:${room_ports[0]}" \
              "room server 1:$dir/room1/server.pid:zipfoot-roomserver:${room_ports[1]}"; do
    IFS=: read -r label pidfile name port <<<"$pair"
    if daemon_running "$pidfile" "$name"; then
      echo "$label 127.0.0.1:$port: running (pid $(cat "$pidfile"))"
    else
      echo "$label 127.0.0.1:$port: not running"; bad=1
    fi
  done
  [ "$bad" -eq 0 ] || exit 3
}

case "${1:-}" in
  up) up ;;
  down) down ;;
  status) status ;;
  *)
    echo "usage: $0 up | down | status" >&2
    exit 2
    ;;
esac
