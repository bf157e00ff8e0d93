#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# The web build's figures in headless Chromium: a battle's frames against a plain SDL2 page
# drawing as much, the download and the first frame (bench/web/frames.mjs says how each is
# measured). Builds first unless --no-build.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [[ "${1:-}" != "--no-build" ]]; then scripts/build-web.sh; fi
[[ -d tests/web/node_modules ]] || (cd tests/web && npm ci --no-audit --no-fund --silent)
exec node bench/web/frames.mjs
