#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Every way a user may configure the tree must configure: plain cmake without and with a
# build type, and a cache that still holds NB_SANITIZE=OFF from the time it was a boolean.
# Usage: check_configure.sh SOURCE_DIR
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {
  local name=$1
  shift
  if ! cmake -S "$src" -B "$work/$name" "$@" >"$work/$name.log" 2>&1; then
    echo "check_configure: '$name' (cmake $*) does not configure:" >&2
    tail -20 "$work/$name.log" >&2
    exit 1
  fi
}
run plain
run release -DCMAKE_BUILD_TYPE=Release
run debug-asan -DCMAKE_BUILD_TYPE=Debug -DNB_SANITIZE=address,undefined
run sanitize-off -DNB_SANITIZE=OFF
echo "check_configure: every configure path configures"
