// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Our own blending: pictures whose size, tint or opacity keeps changing are picked, tinted and
// blended by SoftBlend straight into the pixels SDL draws into.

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

SDL_Surface* Renderer::ownBlendTarget() const {
    // The pixels SDL's software renderer draws into: our off-screen surface, or the window's
    // surface (which it draws into and shows). Anything but the 8888 layout our blending
    // writes, or a texture as the target, is left to SDL.
    if (SDL_GetRenderTarget(renderer_)) return nullptr;
    SDL_Surface* target = surface_ ? surface_ : window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!target || SDL_MUSTLOCK(target)) return nullptr;
    const Uint32 format = target->format->format;
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return nullptr;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return target->w == w && target->h == h ? target : nullptr;
}

SDL_Rect Renderer::ownBlendArea(const SDL_Surface* target) const {
    const SDL_Rect& clip = clips_.empty() ? viewport_ : clips_.back();
    const SDL_Rect bounds{0, 0, target->w, target->h};
    SDL_Rect area{0, 0, 0, 0};
    SDL_IntersectRect(&clip, &bounds, &area);
    return area;
}

template <class Draw>

bool Renderer::drawOwn(const Upload& upload, SDL_Surface* target, const char* what, const Draw& draw) {
    // The flush runs what SDL has queued, so this lands over everything drawn before it.
    // Software uploads are streaming textures, whose lock hands out the texture's own pixels
    // (no copy), ready to read.
    SDL_RenderFlush(renderer_);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(upload.texture, nullptr, &pixels, &pitch) != 0) return false;
    {
        frametrace::Scope t(what);
        draw(static_cast<const uint32_t*>(pixels), pitch, SoftBlender::Target{static_cast<uint32_t*>(target->pixels), target->pitch});
    }
    SDL_UnlockTexture(upload.texture);
    return true;
}

bool Renderer::blendOwn(const Upload& upload, const SDL_Rect& src, const SDL_Rect& to, int flip,
                        const Color4B& color) {
    // A picture whose size or tint changes every frame (a ring growing, a full-screen flash
    // fading) has no copy to reuse. SDL would scale it into the scratch and blend it from there,
    // or blit an untinted copy through its generic modulated loop, several times slower than its
    // plain blend; our own pass picks, tints and blends only the visible pixels, with SDL's
    // arithmetic (SoftBlend.h), straight into the target.
    if (!ownBlend_ || !software_) return false;
    if (src.x < 0 || src.y < 0 || src.x + src.w > upload.width || src.y + src.h > upload.height) return false;
    SDL_Surface* target = ownBlendTarget();
    if (!target) return false;
    const SDL_Rect area = ownBlendArea(target);
    SDL_Rect visible;
    if (!SDL_IntersectRect(&to, &area, &visible)) return true;
    return drawOwn(upload, target, "own blend", [&](const uint32_t* pixels, int pitch, const SoftBlender::Target& out) {
        stats_.ownBlendPixels += static_cast<double>(visible.w) * visible.h;
        blender_.draw({pixels, pitch, src.x, src.y, src.w, src.h}, out, {to.x, to.y, to.w, to.h},
                      {visible.x, visible.y, visible.w, visible.h}, (flip & SDL_FLIP_HORIZONTAL) != 0,
                      (flip & SDL_FLIP_VERTICAL) != 0, {color.r, color.g, color.b, color.a},
                      !(upload.opaque && color.a == 255));
    });
}

bool Renderer::blendTurnedOwn(const Upload& upload, const TextureRegion& region, const Vec2 corners[4],
                              const SoftBlender::Point texel[4], const Color4B& color) {
    // A large turned picture (a swaying background) is two triangles to SDL, whose software
    // rasteriser takes 20 ms for one the size of the screen; our own pass maps each pixel
    // centre back to its texel through the inverse of the picture's affine map (nearest, as
    // SDL's triangles sample) and blends with the same arithmetic as the rest. It covers the
    // pixels SDL's triangles cover, but SDL stretches the texture off true (a picture's middle
    // lands tens of pixels away), so the two differ inside; small turned pictures, cheap for
    // SDL, stay with it and keep the look the screenshot references hold.
    if (!ownBlend_ || !software_ || color.a == 0) return false;
    SoftBlender::Point at[4], from[4];
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int i = 0; i < 4; ++i) {
        // SDL's triangles put their corners on whole pixels and texels (cut toward zero).
        const SDL_FPoint p = toPixels(corners[i]);
        at[i] = {std::trunc(p.x), std::trunc(p.y)};
        from[i] = {std::trunc(texel[i].x), std::trunc(texel[i].y)};
        x0 = std::min(x0, at[i].x), x1 = std::max(x1, at[i].x), y0 = std::min(y0, at[i].y), y1 = std::max(y1, at[i].y);
    }
    if ((x1 - x0) * (y1 - y0) < kTurnedOwnPixels) return false;
    const SDL_Rect part{static_cast<int>(std::floor(region.rect.origin.x)), static_cast<int>(std::floor(region.rect.origin.y)),
                        static_cast<int>(std::ceil(region.rect.size.width)), static_cast<int>(std::ceil(region.rect.size.height))};
    if (part.w <= 0 || part.h <= 0 || part.x < 0 || part.y < 0 || part.x + part.w > upload.width ||
        part.y + part.h > upload.height)
        return false;
    SDL_Surface* target = ownBlendTarget();
    if (!target) return false;
    const SDL_Rect visible = ownBlendArea(target);
    if (SDL_RectEmpty(&visible)) return true;
    return drawOwn(upload, target, "own blend, turned",
                   [&](const uint32_t* pixels, int pitch, const SoftBlender::Target& out) {
                       blender_.drawTurned({pixels, pitch, part.x, part.y, part.w, part.h}, out, at, from,
                                           {visible.x, visible.y, visible.w, visible.h},
                                           {color.r, color.g, color.b, color.a}, !(upload.opaque && color.a == 255));
                   });
}

}  // namespace eng
