#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Sets up, builds and runs the whole test suite: the debug build (AddressSanitizer + UBSan)
# runs every test; the release build runs them again optimised and is installed and packaged
# (scripts/check_package.sh); the tsan build runs the threaded areas; the fuzz build gives
# every fuzz target a short smoke run over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh

echo "== debug build (ASan + UBSan)"
cmake --preset debug -DNB_WERROR=ON >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

if [[ "${NB_SKIP_RELEASE:-0}" != 1 ]]; then
  # Optimised, assertions compiled out: catches a test that leans on an assertion or on timing.
  echo "== release build (optimised)"
  cmake --preset release -DNB_WERROR=ON >/dev/null
  cmake --build --preset release -j "$jobs"
  ctest --preset release -j "$jobs"

  echo "== the bot wins levels 1 to 20 and the last stage with every star (headless, about 3 min)"
  scripts/check_autoplay.sh build/release

  echo "== packaging: staged install, the Debian packages (lintian, hardening, reproducibility), validators"
  scripts/check_package.sh build/release
fi

if [[ "${NB_SKIP_CAMPAIGNS:-0}" != 1 ]]; then
  echo "== reporting campaigns (failing servers, kills, two collectors on PostgreSQL)"
  scripts/report_campaigns.sh build/debug
  echo "== the collector behind the TLS example (nginx on loopback, about 2 s)"
  scripts/check_tls_proxy.sh build/debug
fi

if [[ "${NB_SKIP_TSAN:-0}" != 1 ]]; then
  echo "== tsan build (threaded areas)"
  cmake --preset tsan -DNB_WERROR=ON >/dev/null
  cmake --build --preset tsan -j "$jobs"
  ctest --preset tsan -j "$jobs"
fi

if [[ "${NB_SKIP_FUZZ:-0}" != 1 && -f fuzz/CMakeLists.txt ]]; then
  echo "== fuzz smoke runs"
  cmake --preset fuzz -DNB_WERROR=ON >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  scripts/fuzz_smoke.sh build/fuzz "${NB_FUZZ_SECONDS:-10}"
fi

if [[ "${NB_SKIP_WEB:-0}" != 1 ]]; then
  # The browser build (its libraries are cached in build/web-deps/ after the first run) and
  # its cases in headless Chromium.
  echo "== web build and browser tests"
  scripts/setup.sh --web
  JOBS="$jobs" scripts/build-web.sh --no-setup
  # Then the mixer on the worklet output alone (tests/web/audio: a page of the mixer and the
  # output, built with Debian's emcc; 34 s on two cores).
  (cd tests/web && npm ci --no-audit --no-fund --silent && node run.mjs && node --test audio/)
fi
