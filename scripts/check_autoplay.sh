#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# The bot plays every level, 1 to 20 and the last stage, from a fresh home in one run, through
# the player's input path (finger events in SDL's queue), headless: each must end with every
# star. A small frame: the bot plays the design coordinates, and drawing is most of the cost.
# Usage: scripts/check_autoplay.sh BUILD_DIR (a release build: a debug one takes far longer).
set -euo pipefail
build=${1:?usage: check_autoplay.sh BUILD_DIR}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out="$home/autoplay.txt"
status=0
"$build/noteblitz" --headless --size 180x270 --home "$home" --autoplay-all --level 1 >"$out" 2>"$home/log.txt" || status=$?
cat "$out"
won=$(grep -c '^autoplay: level [0-9]*: 3 star(s)' "$out" || true)
if [[ $status -ne 0 || $won -ne 21 ]]; then
  echo "check_autoplay: the bot won $won of 21 levels with every star (exit status $status)" >&2
  tail -20 "$home/log.txt" >&2
  exit 1
fi
grep -q '^autoplay: level 999: 3 star(s)' "$out" || { echo "check_autoplay: the last stage was not won" >&2; exit 1; }
echo "check_autoplay: levels 1 to 20 and the last stage won with every star"
