#pragma once
// The drawing layer over SDL_Renderer. One drawing path serves the window and the headless
// host: every picture, nine-slice piece, colour layer and label is a pair of textured,
// coloured triangles (SDL_RenderGeometry), so affine transforms, tint and opacity come out the
// same whether the target is a window or an off-screen software surface.
//
// Geometry: nodes draw in design points (origin lower left, y up). Each frame the renderer
// fits the director's design size into its output with the show-all policy (uniform scale,
// centred, black bars on the other axis) and maps points to pixels accordingly.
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

    SDL_Renderer* sdlRenderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    // The renderer most recently created and still alive (message boxes, captures).
    static Renderer* current();

    // Called by Texture's destructor so no renderer keeps an upload of it.
    static void forgetTexture(const Texture* texture);

private:
    Renderer() = default;
    SDL_Texture* uploaded(Texture* texture);
    void emit(SDL_Texture* texture, const Vec2 corners[4], const SDL_FPoint uv[4], const Color4B& color);
    void runCaptures();

    struct Upload {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        int width = 0, height = 0;
    };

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
};

}  // namespace eng
