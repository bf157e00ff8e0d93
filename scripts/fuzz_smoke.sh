#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Runs every fuzz target in BUILD_DIR for SECONDS over its seed corpus under fuzz/corpus/NAME.
# A crash fails the run; the crashing input is left in the working directory. Extra libFuzzer
# flags for a target (a -max_len its deep seeds need) live in fuzz/corpus/NAME.options.
set -euo pipefail
build=${1:?build dir}; seconds=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0; ran=0; failed=0
for bin in "$build"/fuzz/fuzz_*; do
  [[ -x "$bin" ]] || continue
  name=$(basename "$bin")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  extra=()
  [[ -f "$corpus.options" ]] && read -r -a extra <"$corpus.options"
  if "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 "${extra[@]}" "$work" >"$work.log" 2>&1; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$work.log"; status=1; failed=$((failed+1))
  fi
  ran=$((ran+1))
  rm -rf "$work" "$work.log"
done
echo "fuzz: $((ran-failed)) passed, $failed failed"
exit $status
