#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/FrameTrace.h"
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

// Scaled copies unused for this many frames are dropped, and all of them together stay under
// the byte bound (a new copy that does not fit is simply not made: the picture is drawn
// directly instead).
constexpr uint64_t kScaledIdleFrames = 60;
// A tinted copy unused for a few frames is one whose tint has moved on (a fade, a twinkle):
// kept for a second, such copies piled up to the whole budget in a level with twinkling
// full-screen pictures.
constexpr uint64_t kTintedIdleFrames = 4;
constexpr size_t kScaledBudgetBytes = 32u << 20;
// Turned pictures whose bounds span at least this many pixels on screen (a third of a 640x960
// screen) are drawn by our own pass.
constexpr float kTurnedOwnPixels = 200000;

// SDL's software blitter has fast paths for modulated, blended and scaled copies between the
// 8888 formats with red in the third byte, the window surface's layout; to or from byte order
// RGBA it falls back to a generic loop several times slower. So on the software renderer the
// off-screen target and every texture use this layout.
constexpr Uint32 kSoftwareFormat = SDL_PIXELFORMAT_ARGB8888;

uint32_t packColor(const Color4B& c) {
    return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 | static_cast<uint32_t>(c.b) << 8 | c.a;
}
constexpr uint32_t kUntinted = 0xffffffffu;   // packColor of opaque white

// A source coordinate the copy call can take: whole texture pixels.
bool wholePixel(float v, int& out) {
    const float r = std::round(v);
    if (std::fabs(v - r) > 1e-3f) return false;
    out = static_cast<int>(r);
    return true;
}

// The pixels whose centres lie inside the rectangle with corners (xa, ya) and (xb, yb), in
// output pixels: what the triangle rasteriser covers. Each edge is placed on its own, so
// quads that share an edge share it to the pixel: no seam, no overlap.
SDL_Rect pixelRect(float xa, float ya, float xb, float yb) {
    const int x0 = static_cast<int>(std::ceil(std::min(xa, xb) - 0.5f));
    const int x1 = static_cast<int>(std::ceil(std::max(xa, xb) - 0.5f));
    const int y0 = static_cast<int>(std::ceil(std::min(ya, yb) - 0.5f));
    const int y1 = static_cast<int>(std::ceil(std::max(ya, yb) - 0.5f));
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// Narrows a scaled draw along one axis to the part inside the clip [c0, c0 + cw): the visible
// pixels and the texels that land on them, rounded to whole texels the way SDL rounds when it
// clips a scaled blit itself. False when nothing is visible.
bool cropAxis(int& s0, int& sw, int& d0, int& dw, int c0, int cw, bool mirrored) {
    const int v0 = std::max(d0, c0), v1 = std::min(d0 + dw, c0 + cw);
    if (v1 <= v0) return false;
    if (v0 == d0 && v1 == d0 + dw) return true;
    const double texelsPerPixel = static_cast<double>(sw) / dw;
    int t0 = static_cast<int>(std::lround((v0 - d0) * texelsPerPixel));
    int t1 = static_cast<int>(std::lround((v1 - d0) * texelsPerPixel));
    t0 = std::clamp(t0, 0, sw - 1);
    t1 = std::clamp(t1, t0 + 1, sw);
    if (mirrored) {
        const int m0 = sw - t1;
        t1 = sw - t0;
        t0 = m0;
    }
    s0 += t0;
    sw = t1 - t0;
    d0 = v0;
    dw = v1 - v0;
    return true;
}

}  // namespace

bool Renderer::ScaledKey::operator==(const ScaledKey& o) const {
    return texture == o.texture && version == o.version && sx == o.sx && sy == o.sy && sw == o.sw && sh == o.sh &&
           dw == o.dw && dh == o.dh && flip == o.flip && rgba == o.rgba;
}

size_t Renderer::ScaledKeyHash::operator()(const ScaledKey& k) const {
    size_t h = std::hash<const void*>()(k.texture) ^ (std::hash<uint64_t>()(k.version) << 1);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, k.flip}) h = h * 1000003u ^ std::hash<int>()(v);
    return h * 1000003u ^ std::hash<uint32_t>()(k.rgba);
}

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

void Renderer::prepareSoon(Texture* texture) {
    if (texture) waitingUploads_.push_back(texture);
}

void Renderer::uploadWaiting() {
    if (waitingUploads_.empty()) return;
    frametrace::Scope t("uploads ahead");
    const Uint64 start = SDL_GetPerformanceCounter();
    const double budget = kUploadBudgetMs / 1000.0 * static_cast<double>(SDL_GetPerformanceFrequency());
    size_t done = 0;
    while (done < waitingUploads_.size()) {
        uploaded(waitingUploads_[done++]);
        if (static_cast<double>(SDL_GetPerformanceCounter() - start) >= budget) break;
    }
    waitingUploads_.erase(waitingUploads_.begin(), waitingUploads_.begin() + static_cast<std::ptrdiff_t>(done));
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

Renderer::Upload* Renderer::uploaded(Texture* texture) {
    Upload& up = uploads_[texture];
    if (up.texture && up.version == texture->version()) return &up;
    const Image& image = texture->image();
    if (image.empty()) {
        uploads_.erase(texture);
        return nullptr;
    }
    frametrace::Scope t("upload");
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
        up.blend = SDL_BLENDMODE_BLEND;
        up.scale = SDL_ScaleModeLinear;
        up.mod = Color4B(255, 255, 255, 255);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (textureFormat_ == SDL_PIXELFORMAT_RGBA32) {
        SDL_UpdateTexture(up.texture, nullptr, image.rgba.data(), image.width * 4);
    } else if (SDL_LockTexture(up.texture, nullptr, &pixels, &pitch) == 0) {
        SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4,
                          textureFormat_, pixels, pitch);
        SDL_UnlockTexture(up.texture);
    } else {
        logError("renderer: cannot fill a %dx%d texture (%s)", image.width, image.height, SDL_GetError());
    }
    up.opaque = true;
    for (size_t i = 3; i < image.rgba.size(); i += 4) {
        if (image.rgba[i] != 255) {
            up.opaque = false;
            break;
        }
    }
    up.uniform = true;
    for (size_t i = 4; i < image.rgba.size(); ++i) {
        if (image.rgba[i] != image.rgba[i % 4]) {
            up.uniform = false;
            break;
        }
    }
    up.uniformColor = Color4B(image.rgba[0], image.rgba[1], image.rgba[2], image.rgba[3]);
    up.version = texture->version();
    texture->releasePixels();
    return &up;
}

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
        // One colour throughout (a shade, a flat panel): the software blitter fills a
        // rectangle with the same blending arithmetic several times faster than it scales
        // and blends a picture, and a fill does not care about size or tint changing.
        const Color4B& t = upload.uniformColor;
        const Color4B fill(static_cast<uint8_t>(t.r * color.r / 255), static_cast<uint8_t>(t.g * color.g / 255),
                           static_cast<uint8_t>(t.b * color.b / 255), static_cast<uint8_t>(t.a * color.a / 255));
        if (fill.a == 0) return true;
        SDL_SetRenderDrawBlendMode(renderer_, fill.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, fill.r, fill.g, fill.b, fill.a);
        SDL_RenderFillRect(renderer_, &dst);
        ++stats_.fills;
        return true;
    }
    if (software_ && copies_ && (src.w != dst.w || src.h != dst.h || flip != 0 || !plain)) {
        if (SDL_Texture* copy = scaledCopy(texture, upload, src, dst.w, dst.h, flip, color)) {
            drawCopy(copy, dst, Color4B(255, 255, 255, 255), upload.opaque && color.a == 255);
            return true;
        }
        if (ownBlend_) {
            // Narrowed as SDL would be asked (below), so the picture is the same either way.
            SDL_Rect from = src, to = dst;
            if ((src.w != dst.w || src.h != dst.h) && !narrowToClip(from, to, flip)) return true;
            if (blendOwn(upload, from, to, flip, color)) {
                ++stats_.ownBlends;
                return true;
            }
        }
        // The tint changes from frame to frame at a steady size (a fade, a colour shift):
        // a copy scaled and mirrored but not tinted is blitted unscaled with the tint as
        // SDL's colour and alpha modulation, which its blitter does faster than scaling.
        // The texels are the same ones either way, so the picture is too.
        if (!plain) {
            if (SDL_Texture* copy = scaledCopy(texture, upload, src, dst.w, dst.h, flip, Color4B(255, 255, 255, 255))) {
                drawCopy(copy, dst, color, upload.opaque && color.a == 255);
                ++stats_.tintedCopies;
                return true;
            }
        }
    }
    SDL_Rect to = dst;
    const bool scaled = src.w != dst.w || src.h != dst.h;
    if (software_ && scaled && !narrowToClip(src, to, flip)) return true;
    if (software_ && copies_ && (scaled || flip != 0) && drawThroughScratch(upload, src, to, flip, color)) {
        ++stats_.scratchCopies;
        return true;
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
    return true;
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
    // spent kCopyBudgetMs on copies, a picture is drawn as if it had none and gets its copy in
    // a later frame (its streak goes on).
    if (copyTicks_ >= static_cast<uint64_t>(kCopyBudgetMs / 1000.0 * static_cast<double>(SDL_GetPerformanceFrequency())))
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
    // A screen that stands still draws no frames; the capture needs one.
    Director::getInstance()->requestRedraw();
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
