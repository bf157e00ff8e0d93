// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The drawing layer over SDL_Renderer. The same calls serve the window and the headless host.
// Almost everything the game draws is an axis-aligned picture or rectangle; those go through
// SDL's copy and fill calls (the quad path), which every renderer does fastest and can batch.
// Whatever is rotated, skewed or stored turned in its sheet is drawn as a pair of textured,
// coloured triangles (SDL_RenderGeometry). Both paths cover the same pixels: a quad covers the
// pixels whose centres lie inside it, as the triangle rasteriser does, so switching paths
// does not move an edge and quads that share an edge leave no seam.
//
// On SDL's software renderer a scaled, blended blit is several times slower than an unscaled
// one. A picture drawn at the same size and tint frame after frame (white cells, tiles,
// backgrounds) is therefore kept scaled, flipped and tinted in a copy of its own, and drawn
// unscaled from then on; a picture of one colour is filled as a rectangle; one whose size,
// tint or opacity changes every frame (a fade, a pop-in, a growing ring) is scaled, tinted and
// blended by our own loop (SoftBlend.h) straight into the pixels SDL draws into, with SDL's
// arithmetic. Where that cannot be (a target it cannot write), a fade is kept scaled but
// untinted and takes its tint as the blit's modulation, and a size that changes is scaled into
// an output-sized scratch texture without blending and blended from there unscaled. A scaled
// picture reaching past the clip is narrowed to its visible part first. The copies are bounded
// in bytes and dropped when unused for a second (a tinted one after a few frames). Textures
// and the off-screen target there use the window surface's pixel layout, the one SDL's blitter
// has fast loops for.
//
// Geometry: nodes draw in design points (origin lower left, y up). Each frame the renderer
// fits the director's design size into its output with the show-all policy (uniform scale,
// centred, black bars on the other axis) and maps points to pixels accordingly. Drawing is
// clipped to the design area, so nothing spills into the bars.
//
// Capture: a requested capture reads the design area of the frame just drawn (in endFrame),
// writes it as PNG and posts the completion to the main thread. A window shows the frame only
// when the host calls present(), so the host can read the frame in between.
//
// Main thread only.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/Image.h"
#include "engine/render/SoftBlend.h"

namespace eng {

class Texture;

// Part of a texture: a rectangle in the texture's pixels (top-left origin) holding a picture
// that may be stored turned 90 degrees clockwise (sprite sheets do that to pack tighter).
struct TextureRegion {
    Texture* texture = nullptr;
    Rect rect;             // as stored in the texture: a rotated picture of w x h occupies h x w
    bool rotated = false;
    float width() const { return rotated ? rect.size.height : rect.size.width; }
    float height() const { return rotated ? rect.size.width : rect.size.height; }
};

class Renderer {
public:
    using CaptureCompletion = std::function<void(bool succeeded, const std::string& path)>;

    // Draws into an off-screen RGBA surface of the given pixel size (software renderer).
    static std::unique_ptr<Renderer> createOffscreen(int widthPx, int heightPx);
    // Draws into `window` (not owned). Set software to force SDL's software renderer.
    static std::unique_ptr<Renderer> createForWindow(SDL_Window* window, bool software = false);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The director brackets every drawn frame with these.
    void beginFrame();
    void endFrame();
    // Shows the finished frame in the window (no-op off-screen).
    void present();

    // --- drawing (between beginFrame and endFrame) ------------------------------------------
    // Draws `part` of `region` (in the picture's own pixels, top-left origin, i.e. before any
    // storage rotation) onto `dest` (node space, y up) mapped by `world`. The colour tints the
    // texture and carries the opacity in alpha.
    void drawRegion(const AffineTransform& world, const Rect& dest, const TextureRegion& region,
                    const Rect& part, const Color4B& color);
    void drawRegion(const AffineTransform& world, const Rect& dest, const TextureRegion& region,
                    const Color4B& color) {
        drawRegion(world, dest, region, Rect(0, 0, region.width(), region.height()), color);
    }
    // A flat rectangle.
    void drawRect(const AffineTransform& world, const Rect& dest, const Color4B& color);

    // Limits drawing to the axis-aligned bounds of `rect` (node space, mapped by `world`),
    // intersected with the clip already in force, until the matching popClip.
    void pushClip(const AffineTransform& world, const Rect& rect);
    void popClip();

    // --- output -----------------------------------------------------------------------------
    void setClearColor(const Color4B& color) { clearColor_ = color; }
    int outputWidth() const;
    int outputHeight() const;
    // The design area in output pixels (origin top left) of the current frame.
    SDL_Rect viewport() const { return viewport_; }
    // Pixels of the last drawn frame's design area (off-screen and window alike).
    bool readPixels(Image& out) const;
    // Captures the frame drawn next, or, when called between frames, the one being drawn next.
    void requestCapture(const std::string& path, CaptureCompletion completion);

    // The quad path can be switched off to draw everything as triangles (comparisons, benches;
    // NOTEBLITZ_QUAD_PATH=0 in the environment does it for every renderer).
    void setQuadPath(bool enabled) { quadPath_ = enabled; }
    bool quadPath() const { return quadPath_; }
    // The software renderer's shortcuts (scaled copies, the scratch, fills for one-colour
    // pictures) can be switched off to let SDL scale and tint every picture as it is drawn
    // (comparisons, benches; NOTEBLITZ_SCALED_COPIES=0 does it for every renderer).
    void setScaledCopies(bool enabled) { copies_ = enabled; }
    // Of those shortcuts, the blending of our own (pictures scaled, tinted and blended straight
    // into the target in one pass) can be switched off alone, leaving the scratch texture and
    // the untinted copies to serve those pictures (comparisons, benches; NOTEBLITZ_OWN_BLEND=0).
    void setOwnBlending(bool enabled) { ownBlend_ = enabled; }

    // What the last finished frame drew: pictures and rectangles by path, and the scaled copies.
    struct FrameStats {
        int quads = 0;          // pictures through the copy call
        int rects = 0;          // flat rectangles through the fill call
        int triangles = 0;      // pictures and rectangles drawn as triangle pairs
        // Of the quads, on the software renderer:
        int fills = 0;          // pictures of one colour, drawn as filled rectangles
        int tintedCopies = 0;   // scaled copies blitted with a tint that changes
        int scratchCopies = 0;  // scaled or mirrored afresh into the scratch texture (size changing)
        int ownBlends = 0;      // scaled, mirrored or tinted afresh by our own blending, in place of those two
        double ownBlendPixels = 0;   // the pixels they covered
        int direct = 0;         // scaled, mirrored or tinted by SDL as they are drawn (slowest)
        int scaledCopies = 0;   // copies alive at the end of the frame
        size_t scaledBytes = 0;
        int draws() const { return quads + rects + triangles; }
    };
    const FrameStats& lastFrameStats() const { return lastStats_; }

    SDL_Renderer* sdlRenderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    // The renderer most recently created and still alive (message boxes, captures).
    static Renderer* current();

    // Uploads `texture` ahead of its first draw: pictures decoded ahead for a screen still to
    // come are uploaded as they arrive, a few at the start of each frame (at most about
    // kUploadBudgetMs of uploading a frame, at least one picture), not all in that screen's
    // first frame. One drawn before its turn is uploaded then, as any picture.
    void prepareSoon(Texture* texture);
    static constexpr double kUploadBudgetMs = 2.0;
    // Frames in a row a picture must be drawn the same way (size, mirroring, tint) before a
    // scaled copy is made of it.
    static constexpr uint32_t kCopyStreak = 4;
    // At most about this much of a frame goes to making scaled copies (at least one copy).
    static constexpr double kCopyBudgetMs = 2.0;
    // The budget above, for tests: one that compares what copies draw lifts it, so that a
    // loaded machine cannot push a copy into a later frame than the test looks at.
    void setCopyBudgetMs(double ms) { copyBudgetMs_ = ms; }

    // Called by Texture's destructor so no renderer keeps an upload of it.
    static void forgetTexture(const Texture* texture);

private:
    struct Upload {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        int width = 0, height = 0;
        bool opaque = false;   // every pixel has alpha 255
        bool uniform = false;  // every pixel is uniformColor
        Color4B uniformColor;
        Color4B mod{255, 255, 255, 255};   // the colour and alpha modulation last set on it
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_ScaleMode scale = SDL_ScaleModeLinear;
    };
    // A scaled (and maybe flipped and tinted) copy of part of a texture, keyed by all of that.
    struct ScaledKey {
        const Texture* texture;
        uint64_t version;
        int sx, sy, sw, sh, dw, dh;
        int flip;
        uint32_t rgba;
        bool operator==(const ScaledKey& o) const;
    };
    struct ScaledKeyHash {
        size_t operator()(const ScaledKey& k) const;
    };
    struct Scaled {
        SDL_Texture* texture = nullptr;   // null while only seen once
        uint64_t lastUsed = 0;            // frame number
        uint32_t streak = 0;              // frames in a row it was drawn, while it has no copy
        size_t bytes = 0;
    };

    Renderer();
    Upload* uploaded(Texture* texture);
    // Runs an SDL draw call; under the frame trace, timed as `what` (SDL's queue flushed around it).
    template <class Draw>
    void traced(const char* what, const Draw& draw, const std::string& detail = std::string());
    void emit(SDL_Texture* texture, const Vec2 corners[4], const SDL_FPoint uv[4], const Color4B& color);
    bool emitQuad(Texture* texture, Upload& upload, const Vec2 corners[4], const Rect& source, bool flipX, bool flipY,
                  const Color4B& color);
    // emitQuad's three ways, cheapest first on the software renderer: a fill for a picture of
    // one colour; a kept copy, our own blending or an untinted copy (false when none serves);
    // SDL's own copy, through the scratch where it must scale.
    void fillUniform(const Upload& upload, const SDL_Rect& dst, const Color4B& color);
    bool drawBySoftwareShortcut(Texture* texture, Upload& upload, const SDL_Rect& src, const SDL_Rect& dst, int flip,
                                const Color4B& color);
    void copyDirect(Upload& upload, SDL_Rect src, const SDL_Rect& dst, int flip, const Color4B& color);
    bool drawThroughScratch(Upload& upload, const SDL_Rect& src, const SDL_Rect& to, int flip, const Color4B& color);
    bool blendOwn(const Upload& upload, const SDL_Rect& src, const SDL_Rect& to, int flip, const Color4B& color);
    SDL_Surface* ownBlendTarget() const;
    // The part of `target` the current clip leaves to draw into (empty when none).
    SDL_Rect ownBlendArea(const SDL_Surface* target) const;
    // Runs `draw(texels, pitch, target pixels)` with the upload's texels readable, after what
    // SDL has queued, traced as `what`; false (nothing drawn) when the texels cannot be read.
    template <class Draw>
    bool drawOwn(const Upload& upload, SDL_Surface* target, const char* what, const Draw& draw);
    // A point in design points as output pixels (the show-all fit of the current frame).
    SDL_FPoint toPixels(const Vec2& point) const;
    bool blendTurnedOwn(const Upload& upload, const TextureRegion& region, const Vec2 corners[4],
                        const SoftBlender::Point texel[4], const Color4B& color);
    // Narrows a scaled draw to the part inside the clip; false when nothing of it shows.
    bool narrowToClip(SDL_Rect& src, SDL_Rect& to, int flip) const;
    void drawCopy(SDL_Texture* copy, const SDL_Rect& dst, const Color4B& color, bool opaque);
    SDL_Texture* scaledCopy(Texture* texture, const Upload& upload, const SDL_Rect& src, int dw, int dh, int flip,
                            const Color4B& color);
    void sweepScaled();
    void applyClip();
    SDL_ScaleMode copyScaleMode() const;
    // Sets `source` up to be drawn into a copy or the scratch texture.
    void setExactCopySource(SDL_Texture* source, const Color4B& color);
    static void setScaleMode(Upload& upload, SDL_ScaleMode mode);
    void dropScaled(const Texture* texture);
    void runCaptures();
    void uploadWaiting();

    SDL_Surface* surface_ = nullptr;   // off-screen target, owned
    SDL_Window* window_ = nullptr;     // not owned
    SDL_Renderer* renderer_ = nullptr;
    std::unordered_map<const Texture*, Upload> uploads_;
    Color4B clearColor_{0, 0, 0, 255};
    SDL_Rect viewport_{0, 0, 0, 0};
    float scale_ = 1;
    float designHeight_ = 0;
    std::vector<std::pair<std::string, CaptureCompletion>> captures_;
    std::vector<SDL_Rect> clips_;
    bool quadPath_ = true;
    bool copies_ = true;
    bool ownBlend_ = true;
    bool software_ = false;   // SDL's software renderer: scaled copies pay off
    Uint32 textureFormat_ = SDL_PIXELFORMAT_RGBA32;   // of uploads, copies and the off-screen target
    uint64_t frame_ = 0;
    FrameStats stats_, lastStats_;
    std::unordered_map<ScaledKey, Scaled, ScaledKeyHash> scaled_;
    size_t scaledBytes_ = 0;
    uint64_t copyTicks_ = 0;   // performance-counter ticks spent making copies this frame
    double copyBudgetMs_ = kCopyBudgetMs;
    SDL_Texture* scratch_ = nullptr;   // output-sized target for pictures scaled afresh each frame
    int scratchW_ = 0, scratchH_ = 0;
    SoftBlender blender_;
    std::vector<Texture*> waitingUploads_;   // prepareSoon's, oldest first; forgetTexture removes
};

}  // namespace eng
