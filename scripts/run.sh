#!/usr/bin/env bash
# Sets up, builds and runs the game in a window. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target noteblitz
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && " $* " != *" --headless "* ]]; then
  echo "noteblitz: no display found; run headless instead: build/release/noteblitz --headless --frames 600 --screenshot 300:shot.png" >&2
  exit 1
fi
exec build/release/noteblitz "$@"
