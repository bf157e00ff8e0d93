#!/bin/bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Builds the worklet harness page into $1 (default build/web-audio-harness) with Debian's emcc:
# the mixer and the worklet output, nothing else of the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
out=${1:-$root/build/web-audio-harness}
mkdir -p "$out"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}   # emcc's optimiser needs acorn from there
here=$root/tests/web/audio/harness
music=$root/Classes/Game/Core/music
srcs=(
  "$here/WorkletHarness.cpp" "$here/HarnessStubs.cpp"
  "$music/KWorkletAudioDevice.cpp" "$music/KWaveMixEngine.cpp" "$music/KSoundBufferEx.cpp" "$music/KWavFile.cpp"
  "$music/KNativeAudioTrackPlayer.cpp" "$music/KTrackAudioWrapper.cpp" "$music/KMemoryBaseWrapper.cpp"
  "$music/AudioResampler.cpp" "$music/AudioBufferProvider.cpp"
  "$root/Classes/Base/CLog.cpp" "$root/engine/base/Log.cpp" "$root/engine/base/FrameTrace.cpp" "$root/engine/base/MainThread.cpp"
  "$root/engine/platform/AssetManager.cpp" "$root/engine/platform/FileUtil.cpp" "$root/engine/platform/ResourceRoot.cpp"
)
stamp=$out/.inputs
new=$(cat "${srcs[@]}" "$music"/*.h "$here"/stub/*.h "$0" | sha1sum)
if [[ -f $out/harness.js && -f $stamp && $(cat "$stamp") == "$new" ]]; then :; else
  em++ -std=c++20 -O2 -pthread -I"$root" -I"$root/Classes" -I"$here/stub" \
    -DNB_DEFAULT_ASSETS_DIR='"/assets"' -DNB_VERSION_CODE=1 \
    -DNB_INSTALL_RESOURCE_DIR='"/assets"' -DNB_RESOURCE_DIR_FROM_BIN='"."' \
    "${srcs[@]}" -o "$out/harness.js" \
    -sPTHREAD_POOL_SIZE=5 -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=0 \
    -sEXPORTED_FUNCTIONS=_main,_harness_ready,_harness_play,_harness_pause,_harness_timing,_harness_autoplay
  echo "$new" >"$stamp"
fi
cp "$music/web/noteblitz-output-processor.js" "$here/index.html" "$root/tests/web/audio/probe-processor.js" "$out/"
