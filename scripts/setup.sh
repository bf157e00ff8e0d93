#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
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
  # the sound-server benchmarks: their own PulseAudio, and its client library to read the sink
  pulseaudio libpulse-dev
  # packaging checks: the .deb (dpkg-shlibdeps, file), its validators and the manual pages
  dpkg-dev file lintian desktop-file-utils appstream groff-base man-db
  # the Debian source package: debhelper builds it, devscripts gives hardening-check,
  # systemd gives systemd-analyze for the collector's unit
  debhelper devscripts systemd
  # the collector's TLS example is tried with a private nginx on loopback (no site enabled)
  nginx openssl curl
  # the completions are tried with the functions they are written against
  bash-completion
)
# Only the note-sample and picture generators need these; they are not needed to build or test.
GENERATOR_PACKAGES=(fluidsynth fluid-soundfont-gm lame librsvg2-bin)
# The web build and its browser tests: the compiler, a browser, and dpkg-source for the
# libraries' Debian source packages (fetched through a deb-src entry for the configured mirror);
# fontTools cuts the page's fonts. python3-munkres is the small choice of one of fontTools'
# either-or dependencies: left to itself apt takes python3-scipy, which brings numpy, pythran
# and Boost's headers (some 230 MB more).
WEB_PACKAGES=(emscripten chromium dpkg-dev xz-utils python3-fonttools python3-munkres)

# setup.sh [--play] [--generators] [--web]: everything to build and test by default; --play
# for what building and playing needs only.
want=()
play_only=0
web=0
for arg in "$@"; do
  case "$arg" in
    --play) play_only=1 ;;
    --generators) want+=("${GENERATOR_PACKAGES[@]}") ;;
    --web) want+=("${WEB_PACKAGES[@]}"); web=1 ;;
    *) echo "setup: unknown option $arg (use --play, --generators or --web)" >&2; exit 2 ;;
  esac
done
want+=("${PLAY_PACKAGES[@]}")
if ((play_only == 0)); then want+=("${TEST_PACKAGES[@]}"); fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
APT=(apt-get -o DPkg::Lock::Timeout=900)

# The web libraries are built from Debian's own sources, so apt needs a deb-src entry for the
# same mirror and suites as the binary entries. Written once; apt-get update runs only then.
if ((web)); then
  src_list=/etc/apt/sources.list.d/noteblitz-deb-src.sources
  if [[ ! -f "$src_list" ]]; then
    first_uri=$(grep -hm1 -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' || true)
    if [[ -z "$first_uri" ]]; then
      first_uri=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
    fi
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    first_uri=${first_uri:-http://deb.debian.org/debian}
    echo "setup: adding deb-src for $first_uri $codename"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$first_uri" "$codename" "$codename" | $SUDO tee "$src_list" >/dev/null
    $SUDO "${APT[@]}" update -qq
  fi
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
$SUDO "${APT[@]}" update -qq
$SUDO "${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
