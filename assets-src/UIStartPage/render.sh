#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Renders the title screen's pictures from their SVG sources into the resource root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../assets/res/UI/UIStartPage/startup"
mkdir -p "$out"
for svg in "$here"/*.svg; do
  rsvg-convert "$svg" -o "$out/$(basename "${svg%.svg}").png"
done
