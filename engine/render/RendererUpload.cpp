// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Textures reach the renderer before the frame that first draws them: decoded pictures wait
// in a list that each frame uploads for about 2 ms (Renderer.h has the whole picture).

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"

namespace eng {

using namespace renderdetail;

// Nothing checks for duplicates: a texture queued twice takes two places in the list, and the
// second turn ends at the version test in uploaded() if the picture has not changed since.
void Renderer::prepareSoon(Texture* texture) {
    if (texture) waitingUploads_.push_back(texture);
}

// Works from the front of the list, oldest request first, until the time budget is spent; what is
// left keeps its order for the next call.
void Renderer::uploadWaiting() {
    if (waitingUploads_.empty()) return;
    frametrace::Scope t("uploads ahead");
    const Uint64 start = SDL_GetPerformanceCounter();
    // The budget in performance counter ticks: 2 ms at 10,000,000 ticks a second is 20,000.
    const double budget = kUploadBudgetMs / 1000.0 * static_cast<double>(SDL_GetPerformanceFrequency());
    size_t done = 0;
    while (done < waitingUploads_.size()) {
        uploaded(waitingUploads_[done++]);
        // Tested after an upload, not before, so each call with work gets through at least one
        // texture, even one that takes longer than the whole budget. A texture that fails to
        // upload leaves the list too.
        if (static_cast<double>(SDL_GetPerformanceCounter() - start) >= budget) break;
    }
    waitingUploads_.erase(waitingUploads_.begin(), waitingUploads_.begin() + static_cast<std::ptrdiff_t>(done));
}

// Gives the texture's upload record, creating or refilling it when the version has moved on. Null
// when there is no picture or SDL cannot create the texture; the record is then erased, so no
// entry without a texture stays in the map.
Renderer::Upload* Renderer::uploaded(Texture* texture) {
    Upload& up = uploads_[texture];
    if (up.texture && up.version == texture->version()) return &up;
    const Image& image = texture->image();
    if (image.empty()) {
        uploads_.erase(texture);
        return nullptr;
    }
    frametrace::Scope t("upload");
    // An SDL texture's size is fixed once made. A new version of the same size refills the
    // existing texture; another size needs a new one.
    if (up.texture && (up.width != image.width || up.height != image.height)) {
        SDL_DestroyTexture(up.texture);
        up.texture = nullptr;
    }
    if (!up.texture) {
        // A texture in another layout than the picture's is written through a lock, converting
        // straight into it: no second copy of the pixels, not even for a moment.
        const SDL_TextureAccess access =
            textureFormat_ == SDL_PIXELFORMAT_RGBA32 ? SDL_TEXTUREACCESS_STATIC : SDL_TEXTUREACCESS_STREAMING;
        up.texture = SDL_CreateTexture(renderer_, textureFormat_, access, image.width, image.height);
        if (!up.texture) {
            logError("renderer: cannot upload a %dx%d texture (%s)", image.width, image.height, SDL_GetError());
            uploads_.erase(texture);
            return nullptr;
        }
        SDL_SetTextureBlendMode(up.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(up.texture, SDL_ScaleModeLinear);
        up.width = image.width;
        up.height = image.height;
        // These fields mirror the state just set in SDL. copyDirect skips the blend call when its
        // mode matches the record, so the two must change together.
        up.blend = SDL_BLENDMODE_BLEND;
        up.scale = SDL_ScaleModeLinear;
        up.mod = Color4B(255, 255, 255, 255);
    }
    void* pixels = nullptr;
    int pitch = 0;
    // The picture is already in this byte order, so its rows of width * 4 bytes go over
    // unconverted.
    if (textureFormat_ == SDL_PIXELFORMAT_RGBA32) {
        SDL_UpdateTexture(up.texture, nullptr, image.rgba.data(), image.width * 4);
    } else if (SDL_LockTexture(up.texture, nullptr, &pixels, &pitch) == 0) {
        SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4,
                          textureFormat_, pixels, pitch);
        SDL_UnlockTexture(up.texture);
    } else {
        logError("renderer: cannot fill a %dx%d texture (%s)", image.width, image.height, SDL_GetError());
    }
    // Every fourth byte from index 3 is an alpha; one below 255 settles it. Opaque pictures drawn
    // at full opacity are copied instead of blended.
    up.opaque = true;
    for (size_t i = 3; i < image.rgba.size(); i += 4) {
        if (image.rgba[i] != 255) {
            up.opaque = false;
            break;
        }
    }
    // Each byte is held against the same channel of the first pixel: byte 9, the third pixel's
    // green, against byte 1. A single pixel counts as uniform.
    up.uniform = true;
    for (size_t i = 4; i < image.rgba.size(); ++i) {
        if (image.rgba[i] != image.rgba[i % 4]) {
            up.uniform = false;
            break;
        }
    }
    up.uniformColor = Color4B(image.rgba[0], image.rgba[1], image.rgba[2], image.rgba[3]);
    up.version = texture->version();
    // Comes last because the scans and uniformColor above still read the picture.
    texture->releasePixels();
    return &up;
}

}  // namespace eng
