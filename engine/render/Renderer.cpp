// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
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

Renderer::Renderer() {
    // NOTEBLITZ_QUAD_PATH=0 draws everything as triangles, to compare pictures and timings.
    if (const char* quads = std::getenv("NOTEBLITZ_QUAD_PATH")) quadPath_ = *quads != '0';
    // NOTEBLITZ_SCALED_COPIES=0 lets SDL scale and tint every picture as it is drawn.
    if (const char* copies = std::getenv("NOTEBLITZ_SCALED_COPIES")) copies_ = *copies != '0';
    // NOTEBLITZ_OWN_BLEND=0 leaves the pictures our own blending draws to SDL's scratch and modulation.
    if (const char* own = std::getenv("NOTEBLITZ_OWN_BLEND")) ownBlend_ = *own != '0';
}

std::unique_ptr<Renderer> Renderer::createOffscreen(int widthPx, int heightPx) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, widthPx), std::max(1, heightPx), 32,
                                                 kSoftwareFormat);
    if (r->surface_) r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
    if (!r->renderer_) {
        logError("renderer: cannot create an off-screen surface of %dx%d (%s)", widthPx, heightPx, SDL_GetError());
        return nullptr;
    }
    r->software_ = true;
    r->textureFormat_ = kSoftwareFormat;
    liveRenderers().push_back(r.get());
    return r;
}

std::unique_ptr<Renderer> Renderer::createForWindow(SDL_Window* window, bool software) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->window_ = window;
    // SDL's software renderer draws into the window surface; left to itself SDL shows that
    // surface through an OpenGL context of its own, which on a machine without a GPU is a
    // software GL costing some 90 MB for nothing. The plain surface path is what it is for.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // We draw only through SDL's own calls, so SDL may queue and merge them (it does not when a
    // renderer is chosen by name, e.g. SDL_RENDER_DRIVER=software, unless told).
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    r->renderer_ = SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE : 0);
    if (!r->renderer_ && !software) r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r->renderer_) {
        logError("renderer: cannot create a renderer for the window (%s)", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r->renderer_, &info) == 0) r->software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (r->software_) r->textureFormat_ = kSoftwareFormat;
    liveRenderers().push_back(r.get());
    return r;
}

Renderer::~Renderer() {
    auto& live = liveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (auto& [texture, upload] : uploads_) SDL_DestroyTexture(upload.texture);
    for (auto& [key, copy] : scaled_) {
        if (copy.texture) SDL_DestroyTexture(copy.texture);
    }
    // Completions still owed are told the capture failed rather than never hearing back.
    for (auto& entry : captures_) {
        auto completion = entry.second;   // copied: clang 14 cannot capture structured bindings
        std::string path = entry.first;
        if (completion) MainThread::post([completion, path] { completion(false, path); });
    }
    if (scratch_) SDL_DestroyTexture(scratch_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

Renderer* Renderer::current() {
    auto& live = liveRenderers();
    return live.empty() ? nullptr : live.back();
}

void Renderer::forgetTexture(const Texture* texture) {
    for (Renderer* r : liveRenderers()) {
        r->dropScaled(texture);
        std::erase(r->waitingUploads_, texture);
        auto it = r->uploads_.find(texture);
        if (it == r->uploads_.end()) continue;
        SDL_DestroyTexture(it->second.texture);
        r->uploads_.erase(it);
    }
}

int Renderer::outputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Renderer::outputHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void Renderer::beginFrame() {
    uploadWaiting();
    const Size design = Director::getInstance()->getDesignResolutionSize();
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const float dw = std::max(design.width, 1.f);
    const float dh = std::max(design.height, 1.f);
    scale_ = std::min(static_cast<float>(outW) / dw, static_cast<float>(outH) / dh);
    designHeight_ = dh;
    const int vw = static_cast<int>(std::lround(dw * scale_));
    const int vh = static_cast<int>(std::lround(dh * scale_));
    viewport_ = SDL_Rect{(outW - vw) / 2, (outH - vh) / 2, vw, vh};

    ++frame_;
    stats_ = FrameStats{};
    copyTicks_ = 0;
    // As often as the shortest idle time, so a tinted copy goes within twice that.
    if (frame_ % kTintedIdleFrames == 0) sweepScaled();
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    SDL_RenderFillRect(renderer_, &viewport_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    applyClip();
}

void Renderer::endFrame() {
    stats_.scaledBytes = scaledBytes_;
    stats_.scaledCopies = 0;
    for (const auto& [key, copy] : scaled_) stats_.scaledCopies += copy.texture ? 1 : 0;
    lastStats_ = stats_;
    runCaptures();
}

void Renderer::present() {
    if (window_) SDL_RenderPresent(renderer_);
}

void Renderer::drawRegion(const AffineTransform& world, const Rect& dest, const TextureRegion& region,
                             const Rect& part, const Color4B& color) {
    if (!region.texture || dest.size.width == 0 || dest.size.height == 0) return;
    Upload* upload = uploaded(region.texture);
    if (!upload) return;
    const Vec2 corners[4] = {world.apply(dest.origin), world.apply({dest.getMaxX(), dest.getMinY()}),
                             world.apply({dest.getMaxX(), dest.getMaxY()}), world.apply({dest.getMinX(), dest.getMaxY()})};
    if (quadPath_ && !region.rotated && world.b == 0 && world.c == 0) {
        // Corner 0 shows the part's lower left, corner 2 its upper right; the picture is
        // mirrored on an axis where the node's mapping and the part's direction disagree.
        const bool flipX = ((corners[2].x - corners[0].x) < 0) != (part.size.width < 0);
        const bool flipY = ((corners[2].y - corners[0].y) < 0) != (part.size.height < 0);
        const Rect source(region.rect.origin.x + std::min(part.getMinX(), part.getMaxX()),
                          region.rect.origin.y + std::min(part.getMinY(), part.getMaxY()), std::fabs(part.size.width),
                          std::fabs(part.size.height));
        if (emitQuad(region.texture, *upload, corners, source, flipX, flipY, color)) return;
    }
    // Corners of `part` in the picture (top-left origin), in the order of `corners`, and where
    // they sit in the texture.
    const Vec2 pic[4] = {{part.getMinX(), part.getMaxY()}, {part.getMaxX(), part.getMaxY()},
                         {part.getMaxX(), part.getMinY()}, {part.getMinX(), part.getMinY()}};
    SoftBlender::Point texel[4];
    for (int i = 0; i < 4; ++i) {
        if (region.rotated) {
            // Stored turned clockwise: the picture's top-left corner sits at the top right.
            texel[i] = {region.rect.origin.x + (region.rect.size.width - pic[i].y), region.rect.origin.y + pic[i].x};
        } else {
            texel[i] = {region.rect.origin.x + pic[i].x, region.rect.origin.y + pic[i].y};
        }
    }
    if (quadPath_ && copies_ && blendTurnedOwn(*upload, region, corners, texel, color)) {
        ++stats_.ownBlends;
        return;
    }
    // Triangles take the vertex colour and blend; undo what the quad path left on the texture.
    SDL_SetTextureColorMod(upload->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(upload->texture, 255);
    upload->mod = Color4B(255, 255, 255, 255);
    if (upload->blend != SDL_BLENDMODE_BLEND) {
        SDL_SetTextureBlendMode(upload->texture, SDL_BLENDMODE_BLEND);
        upload->blend = SDL_BLENDMODE_BLEND;
    }
    setScaleMode(*upload, SDL_ScaleModeLinear);
    const float tw = static_cast<float>(region.texture->width());
    const float th = static_cast<float>(region.texture->height());
    SDL_FPoint uv[4];
    for (int i = 0; i < 4; ++i) uv[i] = SDL_FPoint{texel[i].x / tw, texel[i].y / th};
    emit(upload->texture, corners, uv, color);
}

void Renderer::drawRect(const AffineTransform& world, const Rect& dest, const Color4B& color) {
    const Vec2 corners[4] = {world.apply(dest.origin), world.apply({dest.getMaxX(), dest.getMinY()}),
                             world.apply({dest.getMaxX(), dest.getMaxY()}), world.apply({dest.getMinX(), dest.getMaxY()})};
    if (quadPath_ && world.b == 0 && world.c == 0) {
        if (color.a == 0) return;
        const SDL_FPoint a = toPixels(corners[0]), b = toPixels(corners[2]);
        const SDL_Rect dst = pixelRect(a.x, a.y, b.x, b.y);
        if (dst.w <= 0 || dst.h <= 0) return;
        ++stats_.rects;
        SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        const SDL_FRect to{static_cast<float>(dst.x), static_cast<float>(dst.y), static_cast<float>(dst.w),
                           static_cast<float>(dst.h)};
        SDL_RenderFillRectF(renderer_, &to);
        return;
    }
    emit(nullptr, corners, nullptr, color);
}

void Renderer::pushClip(const AffineTransform& world, const Rect& rect) {
    const Rect bounds = world.applyToRect(rect);
    const SDL_FPoint topLeft = toPixels({bounds.getMinX(), bounds.getMaxY()});
    const SDL_FPoint bottomRight = toPixels({bounds.getMaxX(), bounds.getMinY()});
    const int x0 = static_cast<int>(std::floor(topLeft.x));
    const int x1 = static_cast<int>(std::ceil(bottomRight.x));
    const int y0 = static_cast<int>(std::floor(topLeft.y));
    const int y1 = static_cast<int>(std::ceil(bottomRight.y));
    SDL_Rect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    const SDL_Rect& outer = clips_.empty() ? viewport_ : clips_.back();
    SDL_Rect both;
    if (!SDL_IntersectRect(&outer, &clip, &both)) both = SDL_Rect{0, 0, 0, 0};
    clip = both;
    clips_.push_back(clip);
    applyClip();
}

void Renderer::popClip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    applyClip();
}

void Renderer::applyClip() {
    // Nothing of a scene is drawn outside the design area: the bars stay black whatever a
    // background spills over its edges.
    const SDL_Rect& clip = clips_.empty() ? viewport_ : clips_.back();
    // An empty clip rectangle would switch clipping off in SDL; clip to one pixel off-screen.
    SDL_Rect applied = clip.w > 0 && clip.h > 0 ? clip : SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &applied);
}

}  // namespace eng
