#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Builds the browser version into build/web/ (index.html, index.js, index.wasm, index.data,
# index.worker.js): the libraries from Debian's source packages (scripts/web-deps.sh, cached
# under build/web-deps/), then the game with the `web` CMake preset. docs/WEB.md explains it.
#
# usage: scripts/build-web.sh [--no-setup]      JOBS in the environment sets the parallelism
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
if [[ "${1:-}" != "--no-setup" ]]; then scripts/setup.sh --web; fi
# emcc's JS optimiser needs acorn, which Debian installs as a node module of its own.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
export EM_FROZEN_CACHE=1
scripts/web-deps.sh "$jobs" | tail -1 >/dev/null
echo "== web: the game"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
gz=0
for f in build/web/index.wasm build/web/index.js build/web/index.data; do
  gz=$((gz + $(gzip -9c "$f" | wc -c)))
done
echo "web: built build/web/ ($(du -ch build/web/index.{wasm,js,data} | tail -1 | cut -f1) in all, $((gz / 1024)) KB gzipped)"
