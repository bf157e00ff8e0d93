#!/bin/sh
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Renders the animation pictures into the resource tree at twice their design size: the scene
# files give each sprite its design size, so the pictures stay sharp on a stretched window.
# Usage: art/animation/render.sh   (needs rsvg-convert, from librsvg2-bin)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../assets/res/Animation"
mkdir -p "$out"
for svg in "$here"/*.svg; do
    name=$(basename "$svg" .svg)
    rsvg-convert --zoom 2 --format png --output "$out/$name.png" "$svg"
done
echo "rendered $(ls "$here"/*.svg | wc -l) pictures into $out"
