#!/usr/bin/env bash
# Installs every Debian package that building, testing and playing Zipfoot need.
# Does nothing when they are all there already.
#   scripts/setup.sh --bench   also the load tools the game server's benchmark compares with
#   scripts/setup.sh --tour    also what scripts/keyboard_tour.sh and scripts/advert_tour.sh drive
#                              the game with
set -euo pipefail

# Add a package on a line of its own, so that lists added at the same time merge cleanly.
PACKAGES=(
  g++ make cmake pkg-config clang libclang-rt-14-dev clang-format
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev libsqlite3-dev
  libenet-dev libcpp-httplib-dev libboost-dev uuid-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-vlgothic xvfb xauth tzdata
  libnotify-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  postgresql libpq-dev
  redis-server libhiredis-dev
)
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(wrk nginx-light)
fi
if [ "${1:-}" = "--tour" ]; then  # scripts/keyboard_tour.sh, scripts/advert_tour.sh
  PACKAGES+=(xdotool imagemagick)
  PACKAGES+=(jq curl)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "zipfoot setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "zipfoot setup: installing needs root and sudo is not installed." >&2
    echo "  Run this script as root (su -c '$0'), or install them yourself as root:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  if ! sudo -n true 2>/dev/null && [ ! -t 0 ]; then
    echo "zipfoot setup: installing needs root; sudo asks for a password and there is no terminal." >&2
    echo "  Run this script from a terminal or as root, or install them yourself as root:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  SUDO=(sudo)
fi
# apt and dpkg write hundreds of lines on a first run; they go to a log, shown only on failure.
aptlog="$(mktemp "${TMPDIR:-/tmp}/zipfoot-setup.XXXXXX.log")"
echo "zipfoot setup: this takes a minute or two; apt's output goes to $aptlog"
if ! "${SUDO[@]}" apt-get update -qq >>"$aptlog" 2>&1 ||
   ! "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
       "${missing[@]}" >>"$aptlog" 2>&1; then
  tail -n 30 "$aptlog" >&2
  echo "zipfoot setup: apt-get failed; the whole output is in $aptlog" >&2
  exit 1
fi
rm -f "$aptlog"
echo "zipfoot setup: done"
