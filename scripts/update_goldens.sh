#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Takes new reference pictures for the golden-image tests (tests/golden/data) after a
# deliberate change to what the screens or the battle show. Builds the golden tests in the
# debug preset, runs them with NB_GOLDEN_UPDATE=1 (each test writes its drawn frame as its
# reference) and lists the pictures that changed. Look at every changed picture before you
# commit it: the references are what the tests hold the game to.
#
#   scripts/update_goldens.sh [GTEST_FILTER]     e.g. scripts/update_goldens.sh '*LevelSelect*'
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
preset=${NB_PRESET:-debug}
if [[ ! -f "build/$preset/CMakeCache.txt" ]]; then cmake --preset "$preset" >/dev/null; fi
cmake --build --preset "$preset" --target test_golden -j "${NB_JOBS:-4}"
(cd "build/$preset/tests" &&
  NB_GOLDEN_UPDATE=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
    ./test_golden --gtest_filter="${1:-*}")
echo "changed references:"
git status --short -- tests/golden/data
