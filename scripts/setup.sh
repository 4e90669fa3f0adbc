#!/usr/bin/env bash
# Installs every Debian package that building, testing and playing Zipfoot need.
# Does nothing when they are all there already.
#   scripts/setup.sh --bench   also the load tools the game server's benchmark compares with
set -euo pipefail

PACKAGES=(
  g++ make cmake pkg-config clang libclang-rt-14-dev clang-format
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev libsqlite3-dev
  libenet-dev libcpp-httplib-dev libboost-dev uuid-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-vlgothic xvfb xauth tzdata
  libnotify-dev
)
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(wrk nginx-light)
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

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
