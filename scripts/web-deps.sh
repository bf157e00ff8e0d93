#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Builds the web build's third-party libraries from Debian's source packages with emscripten,
# into a prefix under build/web-deps/. The prefix is rebuilt only when a source package's
# version, a patch or this script changes (the stamp file records all three).
#
# usage: scripts/web-deps.sh [JOBS]          prints the prefix on its last line
#
# Only the pieces the game uses are built (PNG through stb, TrueType without harfbuzz, WAV and
# MP3 through dr_mp3 in the mixer, libmpg123 alone), at one optimisation level, all with
# -pthread: wasm objects without shared-memory atomics cannot join a threaded program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-4}"
top="$root/build/web-deps"
src="$top/src"
work="$top/work"
prefix="$top/prefix"
patches="$root/packaging/web/patches"
packages=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer mpg123 zlib freetype pugixml)

# emcc's JS optimiser needs acorn, which Debian installs as a node module of its own.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
export EM_FROZEN_CACHE=1
FLAGS="-O2 -pthread"

version_of() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1; }

stamp_text() {
  for p in "${packages[@]}"; do echo "$p $(version_of "$p")"; done
  echo "emcc $(emcc --version | head -1)"
  sha256sum "$0" "$patches"/*.patch | awk '{print $1}'
}

want="$(stamp_text)"
if [[ -f "$top/stamp" && "$(cat "$top/stamp")" == "$want" && -f "$prefix/lib/libSDL2.a" ]]; then
  echo "web-deps: up to date"
  echo "$prefix"
  exit 0
fi
if grep -q ' $' <<<"$(head -n ${#packages[@]} <<<"$want")"; then
  echo "web-deps: a source package is unknown to apt; run scripts/setup.sh --web first" >&2
  exit 1
fi

rm -rf "$src" "$work" "$prefix"
mkdir -p "$src" "$work" "$prefix"/{lib,include}

# --- fetch and unpack the source packages -------------------------------------------------
dl="$top/download"
mkdir -p "$dl"
(
  cd "$dl"
  for p in "${packages[@]}"; do
    v="$(version_of "$p")"
    if ! ls "${p}_${v#*:}.dsc" >/dev/null 2>&1; then
      # The archive lacks some upstream signatures (.asc); apt reports them as failures even
      # when every file dpkg-source needs arrived, so the .dsc's own list decides.
      apt-get source --download-only "$p=$v" >/dev/null 2>&1 || true
    fi
    dsc="${p}_${v#*:}.dsc"
    [[ -f "$dsc" ]] || { echo "web-deps: could not download $p $v" >&2; exit 1; }
    dpkg-source --no-check --skip-patches -x "$dsc" "$src/$p" >/dev/null
  done
)

apply_patches() {   # apply_patches PACKAGE DIR: every packaging/web/patches/PACKAGE-*.patch
  local f
  for f in "$patches/$1"-*.patch; do
    [[ -e "$f" ]] || continue
    echo "web-deps: patch $(basename "$f")"
    patch -d "$2" -p1 --quiet <"$f"
  done
}

cmake_build() {   # cmake_build NAME SOURCE_DIR [cmake args...]
  local name="$1" dir="$2"
  shift 2
  echo "web-deps: building $name"
  emcmake cmake -S "$dir" -B "$work/$name" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS_RELEASE="$FLAGS" -DCMAKE_CXX_FLAGS_RELEASE="$FLAGS" "$@" >"$work/$name.log" 2>&1 ||
    { tail -30 "$work/$name.log"; exit 1; }
  cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 || { tail -30 "$work/$name.log"; exit 1; }
  cmake --install "$work/$name" >>"$work/$name.log" 2>&1 || { tail -30 "$work/$name.log"; exit 1; }
}

# compile_lib NAME SOURCE_DIR "FLAGS" FILE...: every FILE (relative to SOURCE_DIR) compiled in
# parallel into lib/libNAME.a. The SDL libraries are built this way rather than through their
# CMake: each of CMake's ~300 feature checks links a whole emscripten program (seconds each),
# which cost over 15 minutes on two cores, while SDL ships its emscripten configuration header
# and the satellite libraries are a handful of files.
compile_lib() {
  local name="$1" dir="$2" flags="$3"
  shift 3
  echo "web-deps: building $name ($# files)"
  mkdir -p "$work/$name"
  printf '%s\n' "$@" | (cd "$dir" && xargs -P "$jobs" -I{} sh -c \
    'mkdir -p "$(dirname "$0/{}")" && emcc '"$FLAGS $flags"' -w -c "{}" -o "$0/{}.o"' "$work/$name") ||
    { echo "web-deps: $name failed" >&2; exit 1; }
  (cd "$work/$name" && find . -name '*.o' | sort | xargs emar rcs "$prefix/lib/lib$name.a")
}

# zlib's CMake wants win32/zlib1.rc, which the source package drops; the library is fifteen
# C files.
compile_lib z "$src/zlib" "-DHAVE_UNISTD_H" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c \
  gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
cp "$src/zlib/zlib.h" "$src/zlib/zconf.h" "$prefix/include/"
# Header-only, from the Debian package the desktop build uses as well.
cp -r /usr/include/rapidjson "$prefix/include/"

apply_patches libsdl2 "$src/libsdl2"
(
  cd "$src/libsdl2/src"
  # The pieces emscripten uses: the core, the software and GLES2 renderers, and the
  # emscripten, dummy and pthread back-ends; no hidapi, haptics or other platforms.
  ls *.c atomic/*.c audio/*.c cpuinfo/*.c dynapi/*.c events/*.c file/*.c haptic/*.c \
    haptic/dummy/*.c joystick/*.c joystick/emscripten/*.c joystick/virtual/*.c locale/*.c \
    locale/emscripten/*.c misc/*.c misc/emscripten/*.c power/*.c power/emscripten/*.c \
    render/*.c render/software/*.c render/opengles2/*.c sensor/*.c sensor/dummy/*.c stdlib/*.c \
    thread/*.c thread/pthread/*.c timer/*.c timer/unix/*.c video/*.c video/emscripten/*.c \
    video/dummy/*.c video/yuv2rgb/*.c audio/emscripten/*.c audio/dummy/*.c audio/disk/*.c \
    filesystem/emscripten/*.c loadso/dlopen/*.c main/dummy/*.c libm/*.c 2>/dev/null
) >"$work/sdl2.files"
mapfile -t sdl_files <"$work/sdl2.files"
compile_lib SDL2 "$src/libsdl2/src" "-I$src/libsdl2/include" "${sdl_files[@]}"
mkdir -p "$prefix/include/SDL2"
cp "$src/libsdl2/include/"*.h "$prefix/include/SDL2/"
# The generic config header picks the emscripten one by itself.
rm -f "$prefix/include/SDL2/SDL_config.h.cmake" "$prefix/include/SDL2/SDL_revision.h"
printf '#define SDL_REVISION "Debian %s"\n#define SDL_REVISION_NUMBER 0\n' "$(version_of libsdl2)" \
  >"$prefix/include/SDL2/SDL_revision.h"

SDLINC="-I$prefix/include/SDL2 -I$prefix/include"
compile_lib pugixml "$src/pugixml/src" "" pugixml.cpp
cp "$src/pugixml/src/pugixml.hpp" "$src/pugixml/src/pugiconfig.hpp" "$prefix/include/"

cmake_build freetype "$src/freetype" -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

# PNG through stb_image (and saving through its bundled miniz): no libpng to build.
compile_lib SDL2_image "$src/libsdl2-image" "$SDLINC -DUSE_STBIMAGE -DLOAD_PNG -DSDL_IMAGE_SAVE_PNG=1" \
  IMG.c IMG_png.c IMG_stb.c IMG_avif.c IMG_bmp.c IMG_gif.c IMG_jpg.c IMG_jxl.c IMG_lbm.c IMG_pcx.c \
  IMG_pnm.c IMG_qoi.c IMG_svg.c IMG_tga.c IMG_tif.c IMG_webp.c IMG_xcf.c IMG_xpm.c IMG_xv.c IMG_xxx.c
cp "$src/libsdl2-image/SDL_image.h" "$prefix/include/SDL2/"

compile_lib SDL2_ttf "$src/libsdl2-ttf" "$SDLINC -I$prefix/include/freetype2" SDL_ttf.c
cp "$src/libsdl2-ttf/SDL_ttf.h" "$prefix/include/SDL2/"

# WAV and MP3 (dr_mp3, bundled) are what the engine's sound facility loads.
(cd "$src/libsdl2-mixer/src" && ls *.c codecs/*.c) >"$work/mixer.files"
mapfile -t mixer_files <"$work/mixer.files"
compile_lib SDL2_mixer "$src/libsdl2-mixer/src" \
  "$SDLINC -I$src/libsdl2-mixer/include -I$src/libsdl2-mixer/src -I$src/libsdl2-mixer/src/codecs -DMUSIC_WAV -DMUSIC_MP3_DRMP3" \
  "${mixer_files[@]}"
cp "$src/libsdl2-mixer/include/SDL_mixer.h" "$prefix/include/SDL2/"

# The CMake port's size checks read a wasm file as if it were native and find 9-byte longs:
# wasm32's sizes are given instead.
apply_patches mpg123 "$src/mpg123"
cmake_build mpg123 "$src/mpg123/ports/cmake" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF \
  -DNETWORK=OFF -DUSE_MODULES=OFF -DHAVE_SIZEOF_LONG=TRUE -DSIZEOF_LONG=4 \
  -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8

printf '%s\n' "$want" >"$top/stamp"
echo "web-deps: done"
echo "$prefix"
