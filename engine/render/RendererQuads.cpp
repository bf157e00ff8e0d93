// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The quad path: an axis-aligned picture becomes one SDL copy or fill (with the cheapest of
// the software shortcuts), anything else a pair of triangles.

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

template <class Draw>
void Renderer::traced(const char* what, const Draw& draw, const std::string& detail) {
    if (!frametrace::enabled()) {
        draw();
        return;
    }
    // SDL runs queued draws later, in a batch; traced, each is run at once so its time is its
    // own (what was queued before it runs first, outside).
    SDL_RenderFlush(renderer_);
    frametrace::Scope t(what, detail);
    draw();
    SDL_RenderFlush(renderer_);
}

SDL_FPoint Renderer::toPixels(const Vec2& point) const {
    return SDL_FPoint{static_cast<float>(viewport_.x) + point.x * scale_,
                      static_cast<float>(viewport_.y) + (designHeight_ - point.y) * scale_};
}

void Renderer::emit(SDL_Texture* texture, const Vec2 corners[4], const SDL_FPoint uv[4], const Color4B& color) {
    if (color.a == 0) return;
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i].position = toPixels(corners[i]);
        vertices[i].color = SDL_Color{color.r, color.g, color.b, color.a};
        vertices[i].tex_coord = uv ? uv[i] : SDL_FPoint{0, 0};
    }
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    std::string detail;
    if (frametrace::enabled()) {
        // Named by the pixels it spans on screen, so a large one can be told from the rest.
        float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
        for (const SDL_Vertex& v : vertices) {
            x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
        }
        if ((x1 - x0) * (y1 - y0) > 100000)
            detail = std::to_string(static_cast<int>(x1 - x0)) + "x" + std::to_string(static_cast<int>(y1 - y0));
    }
    traced("sdl: triangles", [&] { SDL_RenderGeometry(renderer_, texture, vertices, 4, kIndices, 6); }, detail);
    ++stats_.triangles;
}

bool Renderer::emitQuad(Texture* texture, Upload& upload, const Vec2 corners[4], const Rect& source, bool flipX,
                        bool flipY, const Color4B& color) {
    SDL_Rect src;
    if (!wholePixel(source.origin.x, src.x) || !wholePixel(source.origin.y, src.y) ||
        !wholePixel(source.size.width, src.w) || !wholePixel(source.size.height, src.h) || src.w <= 0 || src.h <= 0) {
        return false;
    }
    const SDL_FPoint a = toPixels(corners[0]), b = toPixels(corners[2]);
    const SDL_Rect dst = pixelRect(a.x, a.y, b.x, b.y);
    if (color.a == 0 || dst.w <= 0 || dst.h <= 0) return true;
    ++stats_.quads;
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    const bool plain = color == Color4B(255, 255, 255, 255);
    if (software_ && copies_ && upload.uniform) {
        fillUniform(upload, dst, color);
        return true;
    }
    if (software_ && copies_ && (src.w != dst.w || src.h != dst.h || flip != 0 || !plain) &&
        drawBySoftwareShortcut(texture, upload, src, dst, flip, color)) {
        return true;
    }
    copyDirect(upload, src, dst, flip, color);
    return true;
}

void Renderer::fillUniform(const Upload& upload, const SDL_Rect& dst, const Color4B& color) {
    // One colour throughout (a shade, a flat panel): the software blitter fills a rectangle
    // with the same blending arithmetic several times faster than it scales and blends a
    // picture, and a fill does not care about size or tint changing.
    const Color4B& t = upload.uniformColor;
    const Color4B fill(static_cast<uint8_t>(t.r * color.r / 255), static_cast<uint8_t>(t.g * color.g / 255),
                       static_cast<uint8_t>(t.b * color.b / 255), static_cast<uint8_t>(t.a * color.a / 255));
    if (fill.a == 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, fill.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, fill.r, fill.g, fill.b, fill.a);
    SDL_RenderFillRect(renderer_, &dst);
    ++stats_.fills;
}

bool Renderer::drawBySoftwareShortcut(Texture* texture, Upload& upload, const SDL_Rect& src, const SDL_Rect& dst,
                                      int flip, const Color4B& color) {
    const bool plain = color == Color4B(255, 255, 255, 255);
    if (SDL_Texture* copy = scaledCopy(texture, upload, src, dst.w, dst.h, flip, color)) {
        drawCopy(copy, dst, Color4B(255, 255, 255, 255), upload.opaque && color.a == 255);
        return true;
    }
    if (ownBlend_) {
        // Narrowed as SDL would be asked (copyDirect), so the picture is the same either way.
        SDL_Rect from = src, to = dst;
        if ((src.w != dst.w || src.h != dst.h) && !narrowToClip(from, to, flip)) return true;
        if (blendOwn(upload, from, to, flip, color)) {
            ++stats_.ownBlends;
            return true;
        }
    }
    // The tint changes from frame to frame at a steady size (a fade, a colour shift): a copy
    // scaled and mirrored but not tinted is blitted unscaled with the tint as SDL's colour and
    // alpha modulation, which its blitter does faster than scaling. The texels are the same
    // ones either way, so the picture is too.
    if (!plain) {
        if (SDL_Texture* copy = scaledCopy(texture, upload, src, dst.w, dst.h, flip, Color4B(255, 255, 255, 255))) {
            drawCopy(copy, dst, color, upload.opaque && color.a == 255);
            ++stats_.tintedCopies;
            return true;
        }
    }
    return false;
}

void Renderer::copyDirect(Upload& upload, SDL_Rect src, const SDL_Rect& dst, int flip, const Color4B& color) {
    const bool plain = color == Color4B(255, 255, 255, 255);
    SDL_Rect to = dst;
    const bool scaled = src.w != dst.w || src.h != dst.h;
    if (software_ && scaled && !narrowToClip(src, to, flip)) return;
    if (software_ && copies_ && (scaled || flip != 0) && drawThroughScratch(upload, src, to, flip, color)) {
        ++stats_.scratchCopies;
        return;
    }
    if (software_ && (scaled || flip != 0 || !plain)) ++stats_.direct;
    // Set every time: SDL's software triangles change a texture's modulation behind our back.
    SDL_SetTextureColorMod(upload.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(upload.texture, color.a);
    upload.mod = color;
    // An opaque picture at full opacity covers what is under it whatever the blend; copying
    // is exact and much cheaper than blending on the software renderer.
    const SDL_BlendMode blend = upload.opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (upload.blend != blend) {
        SDL_SetTextureBlendMode(upload.texture, blend);
        upload.blend = blend;
    }
    setScaleMode(upload, copyScaleMode());
    const SDL_FRect toF{static_cast<float>(to.x), static_cast<float>(to.y), static_cast<float>(to.w),
                        static_cast<float>(to.h)};
    const bool byScaling = software_ && (scaled || flip != 0 || !plain);
    traced(byScaling ? "sdl: scaled or tinted" : upload.blend == SDL_BLENDMODE_NONE ? "sdl: copied" : "sdl: blended",
           [&] {
               if (flip != 0)
                   SDL_RenderCopyExF(renderer_, upload.texture, &src, &toF, 0.0, nullptr,
                                     static_cast<SDL_RendererFlip>(flip));
               else
                   SDL_RenderCopyF(renderer_, upload.texture, &src, &toF);
           });
}

bool Renderer::drawThroughScratch(Upload& upload, const SDL_Rect& src, const SDL_Rect& to, int flip,
                                  const Color4B& color) {
    // A picture whose size changes every frame (a pop-in, a pulse, a growing ring) has no copy
    // to reuse. SDL scales it into a scratch texture without blending, the same work a copy
    // is made with and several times cheaper than a scaled blend, and the scratch is then
    // blended unscaled, SDL's fastest blend. Same texels, same arithmetic as a kept copy.
    const int outW = outputWidth(), outH = outputHeight();
    if (to.w > outW || to.h > outH) return false;
    if (scratch_ && (scratchW_ != outW || scratchH_ != outH)) {
        SDL_DestroyTexture(scratch_);
        scratch_ = nullptr;
    }
    if (!scratch_) {
        scratch_ = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_TARGET, outW, outH);
        if (!scratch_) return false;
        scratchW_ = outW;
        scratchH_ = outH;
    }
    SDL_Texture* source = upload.texture;
    setExactCopySource(source, color);
    // Switching targets makes SDL run what is queued first, so a draw queued from the scratch
    // is done before the scratch is drawn into again.
    const SDL_Rect area{0, 0, to.w, to.h};
    {
        frametrace::Scope t("scratch: scale");
        SDL_SetRenderTarget(renderer_, scratch_);
        SDL_RenderCopyEx(renderer_, source, &src, &area, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    upload.mod = color;
    upload.blend = SDL_BLENDMODE_NONE;
    upload.scale = copyScaleMode();
    applyClip();
    SDL_SetTextureBlendMode(scratch_, upload.opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    {
        frametrace::Scope t("scratch: blend");
        SDL_RenderCopy(renderer_, scratch_, &area, &to);
    }
    return true;
}

bool Renderer::narrowToClip(SDL_Rect& src, SDL_Rect& to, int flip) const {
    // SDL's software renderer scales a picture that reaches past the target's edge into a
    // temporary surface of the picture's whole size first (a ripple ring grown to twice the
    // screen: megabytes, every frame); only the visible part is asked for.
    const SDL_Rect& clip = clips_.empty() ? viewport_ : clips_.back();
    return cropAxis(src.x, src.w, to.x, to.w, clip.x, clip.w, (flip & SDL_FLIP_HORIZONTAL) != 0) &&
           cropAxis(src.y, src.h, to.y, to.h, clip.y, clip.h, (flip & SDL_FLIP_VERTICAL) != 0);
}

}  // namespace eng
