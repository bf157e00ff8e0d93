#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"

namespace eng {

namespace {

std::vector<Renderer*>& liveRenderers() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

}  // namespace

std::unique_ptr<Renderer> Renderer::createOffscreen(int widthPx, int heightPx) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, widthPx), std::max(1, heightPx), 32,
                                                 SDL_PIXELFORMAT_RGBA32);
    if (r->surface_) r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
    if (!r->renderer_) {
        logError("renderer: cannot create an off-screen surface of %dx%d (%s)", widthPx, heightPx, SDL_GetError());
        return nullptr;
    }
    liveRenderers().push_back(r.get());
    return r;
}

std::unique_ptr<Renderer> Renderer::createForWindow(SDL_Window* window, bool software) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->window_ = window;
    r->renderer_ = SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE : 0);
    if (!r->renderer_ && !software) r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r->renderer_) {
        logError("renderer: cannot create a renderer for the window (%s)", SDL_GetError());
        return nullptr;
    }
    liveRenderers().push_back(r.get());
    return r;
}

Renderer::~Renderer() {
    auto& live = liveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (auto& [texture, upload] : uploads_) SDL_DestroyTexture(upload.texture);
    // Completions still owed are told the capture failed rather than never hearing back.
    for (auto& entry : captures_) {
        auto completion = entry.second;   // copied: clang 14 cannot capture structured bindings
        std::string path = entry.first;
        if (completion) MainThread::post([completion, path] { completion(false, path); });
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

Renderer* Renderer::current() {
    auto& live = liveRenderers();
    return live.empty() ? nullptr : live.back();
}

void Renderer::forgetTexture(const Texture* texture) {
    for (Renderer* r : liveRenderers()) {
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

    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    SDL_RenderFillRect(renderer_, &viewport_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::endFrame() { runCaptures(); }

void Renderer::present() {
    if (window_) SDL_RenderPresent(renderer_);
}

SDL_Texture* Renderer::uploaded(Texture* texture) {
    Upload& up = uploads_[texture];
    if (up.texture && up.version == texture->version()) return up.texture;
    const Image& image = texture->image();
    if (up.texture && (up.width != image.width || up.height != image.height)) {
        SDL_DestroyTexture(up.texture);
        up.texture = nullptr;
    }
    if (!up.texture) {
        up.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width,
                                       image.height);
        if (!up.texture) {
            logError("renderer: cannot upload a %dx%d texture (%s)", image.width, image.height, SDL_GetError());
            uploads_.erase(texture);
            return nullptr;
        }
        SDL_SetTextureBlendMode(up.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(up.texture, SDL_ScaleModeLinear);
        up.width = image.width;
        up.height = image.height;
    }
    SDL_UpdateTexture(up.texture, nullptr, image.rgba.data(), image.width * 4);
    up.version = texture->version();
    return up.texture;
}

void Renderer::emit(SDL_Texture* texture, const Vec2 corners[4], const SDL_FPoint uv[4], const Color4B& color) {
    if (color.a == 0) return;
    SDL_Vertex vertices[4];
    const float vx = static_cast<float>(viewport_.x);
    const float vy = static_cast<float>(viewport_.y);
    for (int i = 0; i < 4; ++i) {
        vertices[i].position = SDL_FPoint{vx + corners[i].x * scale_, vy + (designHeight_ - corners[i].y) * scale_};
        vertices[i].color = SDL_Color{color.r, color.g, color.b, color.a};
        vertices[i].tex_coord = uv ? uv[i] : SDL_FPoint{0, 0};
    }
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, vertices, 4, kIndices, 6);
}

void Renderer::drawRegion(const AffineTransform& world, const Rect& dest, const TextureRegion& region,
                             const Rect& part, const Color4B& color) {
    if (!region.texture || dest.size.width == 0 || dest.size.height == 0) return;
    SDL_Texture* texture = uploaded(region.texture);
    if (!texture) return;
    const Vec2 corners[4] = {world.apply(dest.origin), world.apply({dest.getMaxX(), dest.getMinY()}),
                             world.apply({dest.getMaxX(), dest.getMaxY()}), world.apply({dest.getMinX(), dest.getMaxY()})};
    // Corners of `part` in the picture (top-left origin), in the order of `corners`.
    const Vec2 pic[4] = {{part.getMinX(), part.getMaxY()}, {part.getMaxX(), part.getMaxY()},
                         {part.getMaxX(), part.getMinY()}, {part.getMinX(), part.getMinY()}};
    const float tw = static_cast<float>(region.texture->width());
    const float th = static_cast<float>(region.texture->height());
    SDL_FPoint uv[4];
    for (int i = 0; i < 4; ++i) {
        float sx, sy;
        if (region.rotated) {
            // Stored turned clockwise: the picture's top-left corner sits at the top right.
            sx = region.rect.origin.x + (region.rect.size.width - pic[i].y);
            sy = region.rect.origin.y + pic[i].x;
        } else {
            sx = region.rect.origin.x + pic[i].x;
            sy = region.rect.origin.y + pic[i].y;
        }
        uv[i] = SDL_FPoint{sx / tw, sy / th};
    }
    emit(texture, corners, uv, color);
}

void Renderer::drawRect(const AffineTransform& world, const Rect& dest, const Color4B& color) {
    const Vec2 corners[4] = {world.apply(dest.origin), world.apply({dest.getMaxX(), dest.getMinY()}),
                             world.apply({dest.getMaxX(), dest.getMaxY()}), world.apply({dest.getMinX(), dest.getMaxY()})};
    emit(nullptr, corners, nullptr, color);
}

void Renderer::pushClip(const AffineTransform& world, const Rect& rect) {
    const Rect bounds = world.applyToRect(rect);
    const float vx = static_cast<float>(viewport_.x);
    const float vy = static_cast<float>(viewport_.y);
    const int x0 = static_cast<int>(std::floor(vx + bounds.getMinX() * scale_));
    const int x1 = static_cast<int>(std::ceil(vx + bounds.getMaxX() * scale_));
    const int y0 = static_cast<int>(std::floor(vy + (designHeight_ - bounds.getMaxY()) * scale_));
    const int y1 = static_cast<int>(std::ceil(vy + (designHeight_ - bounds.getMinY()) * scale_));
    SDL_Rect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (!clips_.empty()) {
        SDL_Rect both;
        if (!SDL_IntersectRect(&clips_.back(), &clip, &both)) both = SDL_Rect{0, 0, 0, 0};
        clip = both;
    }
    clips_.push_back(clip);
    // An empty clip rectangle would switch clipping off in SDL; clip to one pixel off-screen.
    SDL_Rect applied = clip.w > 0 && clip.h > 0 ? clip : SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &applied);
}

void Renderer::popClip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
    } else {
        SDL_Rect applied = clips_.back().w > 0 && clips_.back().h > 0 ? clips_.back() : SDL_Rect{-2, -2, 1, 1};
        SDL_RenderSetClipRect(renderer_, &applied);
    }
}

bool Renderer::readPixels(Image& out) const {
    out = Image{};
    if (viewport_.w <= 0 || viewport_.h <= 0) return false;
    out.width = viewport_.w;
    out.height = viewport_.h;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    if (SDL_RenderReadPixels(renderer_, &viewport_, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), out.width * 4) != 0) {
        logError("renderer: cannot read the frame (%s)", SDL_GetError());
        out = Image{};
        return false;
    }
    return true;
}

void Renderer::requestCapture(const std::string& path, CaptureCompletion completion) {
    captures_.emplace_back(path, std::move(completion));
}

void Renderer::runCaptures() {
    if (captures_.empty()) return;
    auto captures = std::move(captures_);
    captures_.clear();
    Image frame;
    const bool haveFrame = readPixels(frame);
    for (auto& [path, completion] : captures) {
        const bool ok = haveFrame && savePng(frame, path);
        if (ok) logInfo("capture: wrote %s", path.c_str());
        if (completion) MainThread::post([completion = completion, path = path, ok] { completion(ok, path); });
    }
}

}  // namespace eng
