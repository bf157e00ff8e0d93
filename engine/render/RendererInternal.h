// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What the renderer's source files share and nothing else needs: its limits, its pixel layout
// and the small pieces of pixel arithmetic. The renderer is split by concern:
//   Renderer.cpp         set-up, the frame, clipping and the two draw calls nodes make
//   RendererUpload.cpp   textures uploaded ahead of the frames that draw them
//   RendererQuads.cpp    the quad path: SDL's copies and fills, the triangle fallback, the scratch
//   RendererOwnBlend.cpp our own blending straight into the target's pixels
//   RendererCopies.cpp   the scaled copies: made, drawn, bounded and swept
//   RendererCapture.cpp  reading the frame back and capturing it to a file
//
// Main thread only, as the renderer itself.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace eng::renderdetail {

inline std::vector<Renderer*>& liveRenderers() {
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

inline uint32_t packColor(const Color4B& c) {
    return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 | static_cast<uint32_t>(c.b) << 8 | c.a;
}
constexpr uint32_t kUntinted = 0xffffffffu;   // packColor of opaque white

// A source coordinate the copy call can take: whole texture pixels.
inline bool wholePixel(float v, int& out) {
    const float r = std::round(v);
    if (std::fabs(v - r) > 1e-3f) return false;
    out = static_cast<int>(r);
    return true;
}

// The pixels whose centres lie inside the rectangle with corners (xa, ya) and (xb, yb), in
// output pixels: what the triangle rasteriser covers. Each edge is placed on its own, so
// quads that share an edge share it to the pixel: no seam, no overlap.
inline SDL_Rect pixelRect(float xa, float ya, float xb, float yb) {
    const int x0 = static_cast<int>(std::ceil(std::min(xa, xb) - 0.5f));
    const int x1 = static_cast<int>(std::ceil(std::max(xa, xb) - 0.5f));
    const int y0 = static_cast<int>(std::ceil(std::min(ya, yb) - 0.5f));
    const int y1 = static_cast<int>(std::ceil(std::max(ya, yb) - 0.5f));
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// Narrows a scaled draw along one axis to the part inside the clip [c0, c0 + cw): the visible
// pixels and the texels that land on them, rounded to whole texels the way SDL rounds when it
// clips a scaled blit itself. False when nothing is visible.
inline bool cropAxis(int& s0, int& sw, int& d0, int& dw, int c0, int cw, bool mirrored) {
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

}  // namespace eng::renderdetail
