#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Sets up, builds and runs the game in a window. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what playing needs: no test libraries, database server or packaging tools.
scripts/setup.sh --play
cmake --preset play >/dev/null
cmake --build --preset play -j "$(nproc)" --target noteblitz
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && " $* " != *" --headless "* ]]; then
  echo "noteblitz: no display found; run headless instead: build/play/noteblitz --headless --frames 600 --screenshot 300:shot.png" >&2
  exit 1
fi
exec build/play/noteblitz "$@"
