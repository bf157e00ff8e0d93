// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Sprite-sheet parser: any bytes must give a sheet or an error; accepted frames are sane.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/SpriteSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::SpriteSheet sheet;
    std::string error;
    if (!eng::parseSpriteSheet(reinterpret_cast<const char*>(data), size, sheet, error)) return 0;
    for (const eng::SheetFrame& f : sheet.frames) {
        if (!(f.width >= 0 && f.height >= 0 && std::isfinite(f.offsetX) && std::isfinite(f.offsetY))) __builtin_trap();
    }
    return 0;
}
