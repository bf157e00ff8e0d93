// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

namespace eng {

namespace {

// IMG_Init lazily loads the codec libraries and is not safe to race; do it once up front.
void initImageLibrary() {
    static std::once_flag once;
    // SDL shares one pixel-format record per format among all surfaces and frees it with the
    // last; decoders on two threads would then free each other's records. Holding the formats
    // PNGs decode to until the process ends means none is freed (or rebuilt) before.
    struct HeldFormats {
        std::vector<SDL_PixelFormat*> formats;
        ~HeldFormats() {
            for (SDL_PixelFormat* format : formats) SDL_FreeFormat(format);
        }
    };
    static HeldFormats held;
    std::call_once(once, [] {
        IMG_Init(IMG_INIT_PNG);
        for (Uint32 kind : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR24,
                            SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_INDEX8})
            if (SDL_PixelFormat* format = SDL_AllocFormat(kind)) held.formats.push_back(format);
    });
}

// Works on a converted copy, so `src` stays the caller's to free. Rows are copied one by one
// because a surface's pitch may be larger than its width * 4: a row 3 pixels wide takes 12 bytes
// in `out`, whatever the pitch.
bool surfaceToImage(SDL_Surface* src, Image& out) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(&out.rgba[static_cast<size_t>(y) * rgba->w * 4],
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace

bool decodeImage(const uint8_t* data, size_t size, Image& out, std::string* error) {
    out = Image{};
    // SDL takes the length as an int, so a size above INT32_MAX has to be refused before the cast
    // below.
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        if (error) *error = "empty data";
        return false;
    }
    initImageLibrary();
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 makes IMG_Load_RW close `rw` itself, on failure too, so it must not be closed again
    // here.
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!surface) {
        if (error) *error = IMG_GetError();
        return false;
    }
    const bool ok = surface->w > 0 && surface->h > 0 && surfaceToImage(surface, out);
    SDL_FreeSurface(surface);
    if (!ok) {
        out = Image{};
        if (error) *error = "cannot convert the picture to RGBA";
    }
    return ok;
}

bool loadImageFile(const std::string& name, Image& out) {
    std::vector<uint8_t> bytes;
    if (!FileUtil::instance().getFileData(name, bytes)) {
        logError("image %s: cannot read the file", name.c_str());
        out = Image{};
        return false;
    }
    std::string error;
    // decodeImage has already emptied `out` when it fails, so unlike the read failure above there
    // is nothing to reset.
    if (!decodeImage(bytes.data(), bytes.size(), out, &error)) {
        logError("image %s: cannot decode (%s)", name.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool savePng(const Image& image, const std::string& path) {
    if (image.empty()) return false;
    initImageLibrary();
    // The surface borrows the image's pixels instead of copying them: `image` must stay unchanged
    // until the surface is freed, and freeing it leaves the vector's memory alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.rgba.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) logError("png %s: cannot write (%s)", path.c_str(), IMG_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace eng
