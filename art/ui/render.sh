#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Renders the screens' pictures from their SVG sources into the resource root: each folder
# here becomes res/UI/<folder>/pictures/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for dir in "$here"/*/; do
  name=$(basename "$dir")
  out="$here/../../assets/res/UI/$name/pictures"
  mkdir -p "$out"
  for svg in "$dir"*.svg; do
    rsvg-convert "$svg" -o "$out/$(basename "${svg%.svg}").png"
  done
done
