// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Scaled copies: a picture drawn alike for a few frames is kept scaled, flipped and tinted in
// a texture of its own, within a byte budget, and swept when unused.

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

bool Renderer::ScaledKey::operator==(const ScaledKey& o) const {
    return texture == o.texture && version == o.version && sx == o.sx && sy == o.sy && sw == o.sw && sh == o.sh &&
           dw == o.dw && dh == o.dh && flip == o.flip && rgba == o.rgba;
}

size_t Renderer::ScaledKeyHash::operator()(const ScaledKey& k) const {
    size_t h = std::hash<const void*>()(k.texture) ^ (std::hash<uint64_t>()(k.version) << 1);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, k.flip}) h = h * 1000003u ^ std::hash<int>()(v);
    return h * 1000003u ^ std::hash<uint32_t>()(k.rgba);
}

void Renderer::setExactCopySource(SDL_Texture* source, const Color4B& color) {
    // Tinted and filtered but not blended: the texels a direct draw would blend.
    SDL_SetTextureColorMod(source, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(source, color.a);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(source, copyScaleMode());
}

SDL_Texture* Renderer::scaledCopy(Texture* texture, const Upload& upload, const SDL_Rect& src, int dw, int dh, int flip,
                                  const Color4B& color) {
    const ScaledKey key{texture, upload.version, src.x, src.y, src.w, src.h, dw, dh, flip, packColor(color)};
    auto [it, fresh] = scaled_.try_emplace(key);
    Scaled& entry = it->second;
    const uint64_t seen = entry.lastUsed;
    entry.lastUsed = frame_;
    if (entry.texture) return entry.texture;
    if (fresh || seen + 1 < frame_) entry.streak = 1;
    else if (seen + 1 == frame_) ++entry.streak;
    // Only what is drawn the same way for a few frames running is worth a copy. A picture whose
    // size or tint changes every few frames (a slow fade holds each opacity two or three frames,
    // a ring grows past the screen) would pay milliseconds for copies it hardly reuses and keep
    // them alive; our own blending draws it meanwhile, scaling only what shows.
    if (entry.streak < kCopyStreak) return nullptr;
    const size_t bytes = static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4;
    if (scaledBytes_ + bytes > kScaledBudgetBytes) return nullptr;
    // A screen that shows many new pictures at once would make all their copies in its second
    // frame (tens of milliseconds for a level's backgrounds and tiles): once this frame has
    // spent its budget (kCopyBudgetMs) on copies, a picture is drawn as if it had none and gets its copy in
    // a later frame (its streak goes on).
    if (copyTicks_ >= static_cast<uint64_t>(copyBudgetMs_ / 1000.0 * static_cast<double>(SDL_GetPerformanceFrequency())))
        return nullptr;

    if (src.x < 0 || src.y < 0 || src.x + src.w > upload.width || src.y + src.h > upload.height) return nullptr;
    // SDL scales the copy itself, into a texture of its own, so the copy holds exactly the
    // texels (filtered, mirrored and tinted) a direct draw would blend.
    // A large copy is named by its size in the trace.
    // What is queued runs first, so neither the budget nor the trace counts it as the copy's.
    SDL_RenderFlush(renderer_);
    const bool large = frametrace::enabled() && static_cast<size_t>(dw) * static_cast<size_t>(dh) > 400000;
    frametrace::Scope t("scaled copy made", large ? std::to_string(dw) + "x" + std::to_string(dh) + " of " +
                                                        std::to_string(src.w) + "x" + std::to_string(src.h)
                                                  : std::string());
    const uint64_t started = SDL_GetPerformanceCounter();
    SDL_Texture* copy = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_TARGET, dw, dh);
    if (!copy) return nullptr;
    SDL_Texture* source = upload.texture;
    setExactCopySource(source, color);
    SDL_SetRenderTarget(renderer_, copy);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_RenderCopyEx(renderer_, source, &src, nullptr, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // The source's settings as the quad path last left them.
    SDL_SetTextureColorMod(source, upload.mod.r, upload.mod.g, upload.mod.b);
    SDL_SetTextureAlphaMod(source, upload.mod.a);
    SDL_SetTextureBlendMode(source, upload.blend);
    SDL_SetTextureScaleMode(source, upload.scale);
    applyClip();
    const bool opaque = upload.opaque && color.a == 255;
    SDL_SetTextureBlendMode(copy, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    entry.texture = copy;
    entry.bytes = bytes;
    scaledBytes_ += bytes;
    copyTicks_ += SDL_GetPerformanceCounter() - started;
    return copy;
}

void Renderer::drawCopy(SDL_Texture* copy, const SDL_Rect& dst, const Color4B& color, bool opaque) {
    // A copy serves both untinted and tinted draws, so its modulation is set every time.
    SDL_SetTextureColorMod(copy, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(copy, color.a);
    SDL_SetTextureBlendMode(copy, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(renderer_, copy, nullptr, &dst);
}

SDL_ScaleMode Renderer::copyScaleMode() const {
    // The software renderer's triangles sample axis-aligned pictures at the nearest texel
    // (it hands them to its own copy code); its copy call would filter them.
    return software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

void Renderer::setScaleMode(Upload& upload, SDL_ScaleMode mode) {
    if (upload.scale == mode) return;
    SDL_SetTextureScaleMode(upload.texture, mode);
    upload.scale = mode;
}

void Renderer::sweepScaled() {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        const uint64_t idle = it->first.rgba == kUntinted ? kScaledIdleFrames : kTintedIdleFrames;
        if (it->second.lastUsed + idle < frame_) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            scaledBytes_ -= it->second.bytes;
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::dropScaled(const Texture* texture) {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (it->first.texture == texture) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            scaledBytes_ -= it->second.bytes;
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng
