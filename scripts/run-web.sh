#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Builds the browser version and serves it on 127.0.0.1 (with the cross-origin isolation
# headers its threads need), printing the address to open. Ctrl+C stops the server.
#   scripts/run-web.sh [PORT]         default 8080
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"
scripts/build-web.sh
echo "Open http://127.0.0.1:${port}/index.html  (options: index.html?args=--autoplay%20--level%201)"
exec node tests/web/serve.mjs build/web "$port"
