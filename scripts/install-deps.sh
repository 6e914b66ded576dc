#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the project needs.
# Idempotent: packages already present are left alone.
set -euo pipefail

# ninja-build: the README's builds use -G Ninja. libclang-rt-14-dev: clang's sanitizer and libFuzzer
# runtimes, only recommended by clang, which the fuzz build links. python3: the binding generator.
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev
  liblua5.1-0-dev libtinyxml-dev libphysfs-dev zlib1g-dev libpng-dev libfreetype-dev
  libvorbis-dev libogg-dev libsdl2-dev libepoxy-dev libgl-dev libglu1-mesa-dev libegl-dev
  libgl1-mesa-dri libopenal-dev libbox2d-dev libbullet-dev libchipmunk-dev
  fonts-dejavu-core xvfb xauth xdotool sox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
