#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Recompresses the game's pictures losslessly with zopflipng (Debian's zopfli package), for a
# smaller download in the browser and a smaller package. Run it on a new or redrawn picture
# before committing it; the committed pictures have been through it.
#
# usage: scripts/optimize-pngs.sh [FILE.png...]      default: every PNG under assets/
#        (FILEs relative to the repository's top)
#
# A picture is replaced only when the result is smaller and keeps the original's colour type
# and bit depth: the pixels are the same either way (zopflipng changes only the filters, the
# deflate stream and the ancillary chunks, none of which our loaders read), but a picture that
# became paletted would reach SDL_image through another decoding path than the one the goldens
# were taken with. zopflipng's lossy options (--lossy_transparent, --lossy_8bit) are not used.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v zopflipng >/dev/null || { echo "optimize-pngs: zopflipng missing (apt-get install zopfli)" >&2; exit 1; }
if (($# == 0)); then mapfile -t files < <(find assets -name '*.png' | sort); else files=("$@"); fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

export tmp
one() {
  local f="$1" out
  out="$tmp/$(echo "$f" | tr '/' '_')"
  zopflipng -y "$f" "$out" >/dev/null 2>&1 || { echo "skip  $f (zopflipng failed)"; return 0; }
  local before after
  before=$(stat -c%s "$f")
  after=$(stat -c%s "$out")
  # IHDR's bytes 24 and 25 are the bit depth and the colour type.
  if [[ "$(od -An -tx1 -j24 -N2 "$f" | tr -d ' \n')" != "$(od -An -tx1 -j24 -N2 "$out" | tr -d ' \n')" ]]; then
    echo "keep  $f (zopflipng would change its colour type)"
  elif ((after < before)); then
    cp "$out" "$f"
    echo "done  $f $before -> $after"
  else
    echo "keep  $f (already as small)"
  fi
}
export -f one
printf '%s\n' "${files[@]}" | xargs -P "${JOBS:-4}" -I{} bash -c 'one "$1"' _ {}
