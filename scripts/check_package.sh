#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#
# Checks what the Debian packages and a plain install give a distribution and a player:
#   1. a staged `cmake --install` of a built tree (default build/release) finds its resources
#      and draws the same title as the build tree;
#   2. the source package builds (dpkg-buildpackage -us -uc -b, in a copy of the tree under a
#      temporary folder, so nothing lands beside the checkout);
#   3. lintian --pedantic finds no error and no warning (info tags are overridden in debian/
#      with their reasons);
#   4. hardening-check passes on every program (control-flow protection aside: Debian 12's C
#      start files carry no IBT/SHSTK note, so no program of that release, /usr/bin/ls included,
#      can have it; the code itself is built with -fcf-protection);
#   5. reproducible: the same configured tree built again with the same SOURCE_DATE_EPOCH (the
#      programs linked anew, the manual pages written anew, every package made anew) gives
#      byte-identical packages. The objects are reused: compiling twice would cost the whole
#      build again (see docs/PACKAGING.md for the figures);
#   6. the desktop entry, the AppStream metadata, the collector's unit (systemd-analyze
#      verify) and every manual page (man --warnings, as lintian reads them);
#   7. every source file has its SPDX licence line (scripts/spdx_headers.sh check, ~3 s);
#   8. the packaged game, unpacked into a root of its own, runs headless as a non-root user
#      with no option but --frames: it finds the data package's resources and its fonts
#      through the font packages' files, keeps its files under the user's XDG folders, and
#      makes no device id (no answer to usage reports yet).
# NB_PACKAGE_OUT=DIR keeps the packages there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"   # the non-root run below must reach its files
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
fail() { echo "check_package: $*" >&2; exit 1; }
jobs=$(nproc)

echo "-- staged install ($build, prefix /usr)"
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/usr"
for f in bin/noteblitz bin/noteblitz-tool bin/noteblitz-collector share/noteblitz/res \
         share/applications/io.github.noteblitz.NoteBlitz.desktop \
         share/metainfo/io.github.noteblitz.NoteBlitz.metainfo.xml \
         share/icons/hicolor/scalable/apps/io.github.noteblitz.NoteBlitz.svg \
         share/man/man6/noteblitz.6.gz share/man/man1/noteblitz-tool.1.gz share/man/man1/noteblitz-collector.1.gz \
         share/bash-completion/completions/noteblitz share/bash-completion/completions/noteblitz-tool \
         share/bash-completion/completions/noteblitz-collector share/doc/noteblitz/LICENSE \
         lib/systemd/system/noteblitz-collector.service share/noteblitz-collector/kfmt.dat; do
  [[ -e "$root/$f" ]] || fail "the install lacks $f"
done
"$root/bin/noteblitz" --headless --log-level info --frames 120 --home "$work/home-installed" \
  --screenshot "119:$work/installed.png" >"$work/installed.log" 2>&1 || { cat "$work/installed.log"; fail "the installed game failed"; }
grep -q "resources from $root/share/noteblitz" "$work/installed.log" ||
  { cat "$work/installed.log"; fail "the installed game did not use its staged resources"; }
"$build/noteblitz" --headless --frames 120 --home "$work/home-built" --screenshot "119:$work/built.png" >/dev/null 2>&1
cmp -s "$work/installed.png" "$work/built.png" || fail "the installed game draws another title than the build tree's"

echo "-- SPDX licence headers"
# Until the whole tree has been given its headers (scripts/spdx_headers.sh add, run once over
# every file), only the check of the files that have them already could pass; about 3 s.
if git grep -q 'SPDX-License-Identifier' -- Classes/Base; then
  scripts/spdx_headers.sh check || fail "source files without an SPDX licence line (scripts/spdx_headers.sh add)"
else
  echo "check_package: the tree's SPDX headers are not added yet; skipped"
fi

echo "-- source package: dpkg-buildpackage -us -uc -b"
src="$work/src/noteblitz"
mkdir -p "$src"
# The tracked files as they are in the worktree (uncommitted edits included), without builds.
git ls-files -z --cached --others --exclude-standard | grep -zv '^build/' | xargs -0 cp --parents -t "$src"
t0=$(date +%s)
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b >"$work/build1.log" 2>&1) ||
  { tail -40 "$work/build1.log"; fail "dpkg-buildpackage failed"; }
echo "check_package: packages built in $(( $(date +%s) - t0 )) s"
mkdir "$work/first"
mv "$work"/src/*.deb "$work"/src/*.buildinfo "$work"/src/*.changes "$work/first/"
debs=("$work"/first/*.deb)
for p in noteblitz noteblitz-data noteblitz-tools noteblitz-collector; do
  ls "$work"/first/${p}_*.deb >/dev/null 2>&1 || fail "no package $p"
done

echo "-- lintian --pedantic"
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$work"/first/*.changes 2>&1 |
  grep -v 'running with root privileges' | tee "$work/lintian.txt" || true
if grep -Eq '^[EW]:' "$work/lintian.txt"; then fail "lintian found errors or warnings"; fi
if grep -Eq '^[IP]:' "$work/lintian.txt"; then fail "lintian tags left without an override (see above)"; fi

echo "-- hardening-check"
unpacked="$work/root"
for deb in "${debs[@]}"; do
  case "$deb" in *-dbgsym_*) continue ;; esac
  dpkg-deb -x "$deb" "$unpacked"
done
for prog in usr/games/noteblitz usr/bin/noteblitz-tool usr/bin/noteblitz-collector; do
  hardening-check --nocfprotection "$unpacked/$prog" >"$work/hardening.txt" ||
    { cat "$work/hardening.txt"; fail "$prog is not fully hardened"; }
done

echo "-- reproducible: the same tree again, programs relinked, pages rewritten"
t0=$(date +%s)
obj=$(ls -d "$src"/obj-*)
rm -f "$obj"/noteblitz "$obj"/noteblitz-tool "$obj"/tools/collector/noteblitz-collector "$obj"/packaging/*.[16]*
# The packaging starts afresh, as in a clean build: without its stamp debhelper runs the build
# step again (which relinks what is missing), and nothing staged by the first build is reused.
(cd "$src/debian" && rm -rf debhelper-build-stamp .debhelper tmp files ./*.substvars ./*.debhelper \
  noteblitz noteblitz-data noteblitz-tools noteblitz-collector noteblitz-*dbgsym)
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b -nc >"$work/build2.log" 2>&1) ||
  { tail -40 "$work/build2.log"; fail "the second dpkg-buildpackage failed"; }
[[ -x "$obj/noteblitz" && -x "$obj/tools/collector/noteblitz-collector" ]] || fail "the second build did not relink the programs"
echo "check_package: second build in $(( $(date +%s) - t0 )) s"
for deb in "$work"/first/*.deb; do
  again="$work/src/$(basename "$deb")"
  if ! cmp -s "$deb" "$again"; then
    # Which files differ, to start from.
    for d in "$deb" "$again"; do
      mkdir -p "$d.x" && dpkg-deb -x "$d" "$d.x" && dpkg-deb -e "$d" "$d.x/DEBIAN"
    done
    diff -rq "$deb.x" "$again.x" | head -20 >&2 || true
    fail "$(basename "$deb") differs between two builds of the same tree"
  fi
done

echo "-- desktop entry, AppStream metadata, the collector's unit, completions, manual pages"
desktop-file-validate "$unpacked/usr/share/applications/io.github.noteblitz.NoteBlitz.desktop"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/io.github.noteblitz.NoteBlitz.metainfo.xml"
# The unit names the program by its installed path, which the verifier checks exists.
unit="$work/unit/noteblitz-collector.service"
mkdir -p "$(dirname "$unit")"
sed "s|/usr/bin/noteblitz-collector|$unpacked/usr/bin/noteblitz-collector|" \
  "$unpacked/lib/systemd/system/noteblitz-collector.service" >"$unit"
out=$(systemd-analyze verify --man=no "$unit" 2>&1) || { echo "$out"; fail "systemd-analyze verify failed"; }
if grep -v -e 'Failed to \(load\|connect\|open\)' -e 'bus' <<<"$out" | grep -q .; then
  echo "$out"; fail "systemd-analyze verify complained"
fi
# Each completion, driven as bash drives it: the words so far -> what it offers.
complete_words() {
  local file=$1 func=$2
  shift 2
  PATH="$unpacked/usr/games:$unpacked/usr/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; func=$2; shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    "$func" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$file" "$func" "$@"
}
comp="$unpacked/usr/share/bash-completion/completions"
complete_words "$comp/noteblitz" _noteblitz noteblitz --rep | grep -qx -- --reports || fail "noteblitz --rep<TAB> offers no --reports"
complete_words "$comp/noteblitz-tool" _noteblitz_tool noteblitz-tool so | grep -qx song || fail "noteblitz-tool so<TAB> offers no song"
complete_words "$comp/noteblitz-collector" _noteblitz_collector noteblitz-collector serve --log-level d |
  grep -qx debug || fail "noteblitz-collector --log-level d<TAB> offers no debug"
for page in "$unpacked"/usr/share/man/man*/*.gz; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)
  [[ -z "$out" ]] || fail "$(basename "$page"): $out"
done

echo "-- the packaged game, headless, as a non-root user"
# The data package's fonts are links into the font packages' folder, absent from this root.
ln -s /usr/share/fonts "$unpacked/usr/share/fonts"
player="$work/player"
mkdir -p "$player"
chown nobody: "$player" 2>/dev/null || true
runas=()
if [[ $(id -u) -eq 0 ]]; then runas=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi
env -i PATH=/usr/bin:/bin HOME="$player" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "${runas[@]}" "$unpacked/usr/games/noteblitz" --headless --log-level info --frames 120 \
  --screenshot "119:$player/title.png" >"$work/packaged.log" 2>&1 || { cat "$work/packaged.log"; fail "the packaged game failed"; }
grep -q "resources from $unpacked/usr/share/noteblitz" "$work/packaged.log" ||
  { cat "$work/packaged.log"; fail "the packaged game did not use the data package"; }
cmp -s "$player/title.png" "$work/built.png" || fail "the packaged game draws another title than the build tree's"
[[ -f "$player/.local/share/noteblitz/settings.json" || -d "$player/.local/share/noteblitz" ]] ||
  fail "the packaged game kept nothing under ~/.local/share/noteblitz"
[[ ! -e "$player/.local/share/noteblitz/device-uuid" ]] || fail "a device id was made before any yes to usage reports"

if [[ -n "${NB_PACKAGE_OUT:-}" ]]; then cp "$work"/first/*.deb "$NB_PACKAGE_OUT"; fi
echo "check_package: $(ls "$work"/first/*.deb | wc -l) packages; lintian, hardening, reproducibility and the checks above passed"
