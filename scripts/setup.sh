#!/usr/bin/env bash
# Installs every Debian package the project needs. Non-interactive and idempotent:
# when everything is already present it only asks dpkg and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libmpg123-dev zlib1g-dev rapidjson-dev libpugixml-dev
  libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev
  libpq-dev postgresql
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  fonts-bebas-neue fonts-lato
  xvfb xauth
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

want=("${PACKAGES[@]}")
if [[ "${1:-}" == "--generators" ]]; then want+=("${GENERATOR_PACKAGES[@]}"); fi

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
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
