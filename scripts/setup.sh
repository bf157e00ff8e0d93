#!/usr/bin/env bash
# Installs the Debian packages the project needs, in lists by purpose. Non-interactive and
# idempotent: when everything is already present it only asks dpkg and returns.
set -euo pipefail

# What building and playing the game needs (scripts/run.sh installs only these).
PLAY_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libmpg123-dev zlib1g-dev rapidjson-dev libpugixml-dev
  libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libpq-dev
  fonts-bebas-neue fonts-lato
)
# What the test suite needs on top (scripts/test.sh).
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzz build and its sanitizer runtime
  clang-14 libclang-rt-14-dev
  # the collector campaigns' database server
  postgresql
  # window tests and benchmarks under a virtual X server
  xvfb xauth
  # packaging checks: the .deb (dpkg-shlibdeps, file), its validators and the manual pages
  dpkg-dev file lintian desktop-file-utils appstream groff-base man-db
)
# Only the note-sample and picture generators need these; they are not needed to build or test.
GENERATOR_PACKAGES=(fluidsynth fluid-soundfont-gm lame librsvg2-bin)

# setup.sh [--play] [--generators]: everything to build and test by default; --play for
# what playing needs only.
want=()
play_only=0
for arg in "$@"; do
  case "$arg" in
    --play) play_only=1 ;;
    --generators) want+=("${GENERATOR_PACKAGES[@]}") ;;
    *) echo "usage: scripts/setup.sh [--play] [--generators]" >&2; exit 2 ;;
  esac
done
want+=("${PLAY_PACKAGES[@]}")
if ((play_only == 0)); then want+=("${TEST_PACKAGES[@]}"); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
