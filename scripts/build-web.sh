#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Builds the browser version into build/web/ (index.html, index.js, index.wasm, index.data,
# index.worker.js): the libraries from Debian's source packages (scripts/web-deps.sh, cached
# under build/web-deps/), then the game with the `web` CMake preset, whose page gets fonts cut
# to the game's characters and fails to build above 5 MB gzipped. docs/WEB.md explains it.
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
# The build itself printed what a first visit downloads, gzipped as the server sends it, and
# failed above the page's limit (web/check_download.mjs).
echo "web: built build/web/ ($(du -ch build/web/index.{wasm,js,data} | tail -1 | cut -f1) in all)"
