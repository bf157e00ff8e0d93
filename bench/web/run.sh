#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# The web audio benchmark: the worklet output's lead under load and in a background tab, and
# tap-to-sound latency against a plain Web Audio page, in headless Chromium on 127.0.0.1: of
# the note path alone (the harness page) and of a running battle in the game's page.
# docs/WEB.md ("Audio") says what each figure measures.
#
# usage: bench/web/run.sh [--taps N] [--seconds S] [--lead Q]
#   NB_BROWSER_CPUS=11-14 pins the browser (and so the busy workers, one per core it may use)
#   to those cores; by default it may use every core.
set -euo pipefail
cd "$(dirname "$0")/../.."
taps=200 seconds=60 lead=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --taps) taps=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --lead) lead=(--lead "$2"); shift 2 ;;
    *) echo "usage: $0 [--taps N] [--seconds S] [--lead Q]" >&2; exit 2 ;;
  esac
done
out=build/web-audio-harness
tests/web/audio/harness/build.sh "$out" >/dev/null
scripts/build-web.sh --no-setup >/dev/null   # the game's page, for the battle
(cd tests/web && [[ -d node_modules/puppeteer-core ]] || npm install --no-audit --no-fund >/dev/null)
echo "# $(date -u +%FT%TZ) commit $(git rev-parse --short HEAD), load average $(cut -d' ' -f1-3 /proc/loadavg)"
node bench/web/lead.mjs "$out" --seconds "$seconds" --load "${lead[@]}" | grep -E '^(#|RESULT)'
node bench/web/lead.mjs "$out" --seconds "$seconds" --background "${lead[@]}" | grep -E '^(#|RESULT)'
node bench/web/lead.mjs "$out" --seconds 10 --idle | grep -E '^(#|RESULT)'
node bench/web/taps.mjs "$out" --taps "$taps" | grep -E '^(#|RESULT)'
node bench/web/battle-taps.mjs --taps "$taps" | grep -E '^(#|RESULT)'
node bench/web/battle-taps.mjs --taps "$taps" --animated-peer | grep -E '^(#|RESULT)'
echo "# load average after $(cut -d' ' -f1-3 /proc/loadavg)"
