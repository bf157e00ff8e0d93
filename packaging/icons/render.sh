#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Renders the application icon at the hicolor theme's sizes from its SVG source; the PNGs
# are committed, so building needs no SVG renderer (scripts/setup.sh --generators has it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
id=io.github.noteblitz.NoteBlitz
for size in 16 32 48 64 128 256 512; do
  mkdir -p "$here/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$here/$id.svg" -o "$here/${size}x${size}/$id.png"
done
