#!/usr/bin/env bash
# Checks what an install and the .deb give a player, from a built tree (default build/release):
#   1. install into a staging folder (DESTDIR) and run the installed game headless with no
#      --res: it must find the staged resources and draw the same title as the build tree;
#   2. the desktop entry, the AppStream metadata and every manual page validate;
#   3. cpack -G DEB builds the package, its game runs unpacked and draws the same title, and
#      lintian finds no error in it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
prefix=/usr   # as the .deb installs; the programs find their resources relative to bin/
fail() { echo "check_package: $*" >&2; exit 1; }

echo "-- staged install ($build, prefix $prefix)"
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$stage$prefix"
for f in bin/noteblitz bin/noteblitz-tool bin/noteblitz-collector share/noteblitz/res \
         share/applications/io.github.noteblitz.NoteBlitz.desktop \
         share/metainfo/io.github.noteblitz.NoteBlitz.metainfo.xml \
         share/icons/hicolor/scalable/apps/io.github.noteblitz.NoteBlitz.svg \
         share/man/man6/noteblitz.6.gz share/man/man1/noteblitz-tool.1.gz share/man/man1/noteblitz-collector.1.gz; do
  [[ -e "$root/$f" ]] || fail "the install lacks $f"
done
for size in 16 32 48 64 128 256 512; do
  [[ -f "$root/share/icons/hicolor/${size}x${size}/apps/io.github.noteblitz.NoteBlitz.png" ]] || fail "no ${size}px icon"
done

echo "-- the installed game, headless, without --res"
"$root/bin/noteblitz" --headless --log-level info --frames 120 --home "$work/home-installed" \
  --screenshot "119:$work/installed.png" >"$work/installed.log" 2>&1 || { cat "$work/installed.log"; fail "the installed game failed"; }
grep -q "resources from $root/share/noteblitz" "$work/installed.log" ||
  { cat "$work/installed.log"; fail "the installed game did not use its staged resources"; }
grep -q "game state: enter startup" "$work/installed.log" || fail "the installed game did not reach the title"
"$build/noteblitz" --headless --frames 120 --home "$work/home-built" --screenshot "119:$work/built.png" >/dev/null 2>&1
cmp -s "$work/installed.png" "$work/built.png" || fail "the installed game draws another title than the build tree's"
"$root/bin/noteblitz-tool" song 1 >/dev/null || fail "the installed noteblitz-tool cannot read the songs"

echo "-- desktop entry and AppStream metadata"
desktop-file-validate "$root/share/applications/io.github.noteblitz.NoteBlitz.desktop"
appstreamcli validate --no-net "$root/share/metainfo/io.github.noteblitz.NoteBlitz.metainfo.xml"

echo "-- manual pages"
for page in "$root"/share/man/man*/*.gz; do
  # As lintian reads them: any warning fails.
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)
  [[ -z "$out" ]] || fail "$(basename "$page"): $out"
done

echo "-- .deb"
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$work"/deb/*.deb)
dpkg-deb --field "$deb" Package Version Depends
# The packaged game, unpacked, with the font packages' folder where the package expects it.
dpkg-deb -x "$deb" "$work/unpacked"
[[ -x "$work/unpacked/usr/games/noteblitz" ]] || fail "the package has no /usr/games/noteblitz"
ln -s /usr/share/fonts "$work/unpacked/usr/share/fonts"
"$work/unpacked/usr/games/noteblitz" --headless --frames 120 --home "$work/home-deb" \
  --screenshot "119:$work/deb.png" >"$work/deb.log" 2>&1 || { cat "$work/deb.log"; fail "the packaged game failed"; }
cmp -s "$work/deb.png" "$work/built.png" || fail "the packaged game draws another title than the build tree's"
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$work/lintian.txt"
echo "check_package: $(basename "$deb"): lintian $(grep -c '^W:' "$work/lintian.txt" || true) warning(s), no errors"
if [[ -n "${NB_PACKAGE_OUT:-}" ]]; then cp "$deb" "$NB_PACKAGE_OUT"; fi
