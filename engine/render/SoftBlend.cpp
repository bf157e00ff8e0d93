// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/SoftBlend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {

namespace {

// c * t / 255 rounded down, exactly, for c and t up to 255.
inline uint32_t scale255(uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }

// An alpha of 128 tinted by 128 gives 16384, and scale255 makes that (16384 + 1 + 64) >> 8 = 64,
// the floor of 64.25. Each result fits 8 bits, so the channels can be joined with plain ors.
inline uint32_t tintPixel(uint32_t p, const SoftBlender::Tint& t) {
    const uint32_t a = scale255((p >> 24) * t.a), r = scale255((p >> 16 & 0xff) * t.r);
    const uint32_t g = scale255((p >> 8 & 0xff) * t.g), b = scale255((p & 0xff) * t.b);
    return a << 24 | r << 16 | g << 8 | b;
}

// A source channel of 200 at alpha 128 over 100 gives 25600 / 255 = 100 plus 12700 / 255 = 49, so
// 149. The weights a and na add up to 255 and both products round down, so no sum passes 255 and
// nothing carries into the next channel.
inline uint32_t blendPixel(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24, na = 255 - a;
    uint32_t out = (a + scale255((d >> 24) * na)) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t sc = scale255((s >> shift & 0xff) * a), dc = d >> shift & 0xff;
        out |= (sc + scale255(dc * na)) << shift;
    }
    return out;
}

void tintRow(uint32_t* row, int n, const SoftBlender::Tint& t) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    // Lanes in memory order of a pixel: blue, green, red, alpha.
    const __m128i mul = _mm_setr_epi16(t.b, t.g, t.r, t.a, t.b, t.g, t.r, t.a);
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), mul);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), mul);
        // This is scale255 in 16-bit lanes. The largest product, 65025, plus 1 and 254 is 65280,
        // which still fits an unsigned lane. The shifts must be logical, since products from 32768
        // up set the lane's top bit.
        lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, one), _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, one), _mm_srli_epi16(hi, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // Finishes the last n % 4 pixels, or the whole row without SSE2.
    for (; i < n; ++i) row[i] = tintPixel(row[i], t);
}

#if defined(__SSE2__)
// Each 16-bit lane v * m / 255 rounded down, for v and m up to 255.
inline __m128i mulScale255(__m128i v, __m128i m) {
    const __m128i p = _mm_mullo_epi16(v, m);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(p, _mm_set1_epi16(1)), _mm_srli_epi16(p, 8)), 8);
}

// Two pixels unpacked to 16-bit lanes, blended; `a` holds each pixel's alpha in all four of
// its lanes. The colour is weighted by alpha, the alpha lane by 255 (itself).
inline __m128i blendHalf(__m128i s, __m128i d, __m128i a, __m128i alphaLanes, __m128i full) {
    // Weighting the alpha lane by 255 leaves the source alpha unscaled, as blendPixel does.
    const __m128i srcMul = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, full));
    const __m128i dstMul = _mm_xor_si128(a, full);   // 255 - a
    return _mm_add_epi16(mulScale255(s, srcMul), mulScale255(d, dstMul));
}
#endif

void blendRow(const uint32_t* src, uint32_t* dst, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i opaque = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a = _mm_srli_epi32(s, 24);
        // Skipping is exact: at alpha 0 the target's weight is 255, which gives the target pixel
        // back. All four pixels must qualify; a mixed group takes the full blend.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xffff) continue;   // the empty parts of a ring
        __m128i* out = reinterpret_cast<__m128i*>(dst + i);
        // At alpha 255 the target's weight is 0, so the blend would only reproduce the source.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, opaque)) == 0xffff) {
            _mm_storeu_si128(out, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        // An alpha of 0x80 becomes 0x00800080; unpacking that word with itself below then fills
        // all four lanes of the pixel.
        const __m128i a16 = _mm_or_si128(a, _mm_slli_epi32(a, 16));   // alpha in both halves of each pixel
        const __m128i lo = blendHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero),
                                     _mm_unpacklo_epi32(a16, a16), alphaLanes, full);
        const __m128i hi = blendHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero),
                                     _mm_unpackhi_epi32(a16, a16), alphaLanes, full);
        _mm_storeu_si128(out, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) dst[i] = blendPixel(src[i], dst[i]);
}

}  // namespace

void SoftBlender::draw(const Picture& picture, const Target& target, const Rect& to, const Rect& visible, bool flipX,
                       bool flipY, const Tint& tint, bool blend) {
    // The checks on `to` also keep nearestTexel from dividing by zero.
    if (visible.w <= 0 || visible.h <= 0 || to.w <= 0 || to.h <= 0 || picture.w <= 0 || picture.h <= 0) return;
    const size_t n = static_cast<size_t>(visible.w);
    // The scratch vectors only grow, so they may be longer than this picture needs: loops must run
    // to n, not to size().
    if (columns_.size() < n) columns_.resize(n);
    if (row_.size() < n) row_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        // Counted from the edge of `to`, not of `visible`, so clipping does not shift the texels.
        // With 2 texels over 8 pixels inc is 16384: pixel 4 gives (8192 + 65536) >> 16 = texel 1,
        // and flipped it stands for pixel 3, which gives texel 0.
        const int i = visible.x + static_cast<int>(k) - to.x;
        columns_[k] = picture.x + nearestTexel(flipX ? to.w - 1 - i : i, picture.w, to.w);
    }
    const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
    const auto* base = reinterpret_cast<const uint8_t*>(picture.pixels);
    auto* out = reinterpret_cast<uint8_t*>(target.pixels);
    int lastTexelRow = -1;
    for (int y = visible.y; y < visible.y + visible.h; ++y) {
        const int j = y - to.y;
        const int texelRow = picture.y + nearestTexel(flipY ? to.h - 1 - j : j, picture.h, to.h);
        // A picture drawn larger repeats each row of texels over several pixel rows: pick
        // and tint it once.
        if (texelRow != lastTexelRow) {
            const auto* line =
                reinterpret_cast<const uint32_t*>(base + static_cast<std::ptrdiff_t>(texelRow) * picture.pitch);
            for (size_t k = 0; k < n; ++k) row_[k] = line[columns_[k]];
            if (tinted) tintRow(row_.data(), visible.w, tint);
            lastTexelRow = texelRow;
        }
        // The pitch is in bytes, so the row is found on a byte pointer; visible.x counts pixels
        // and is added after the cast.
        uint32_t* dst = reinterpret_cast<uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * target.pitch) + visible.x;
        if (blend) blendRow(row_.data(), dst, visible.w);
        else std::memcpy(dst, row_.data(), n * sizeof(uint32_t));
    }
}

// Corners 0, 1 and 3 define the whole mapping; at[2] only takes part in the bounding box, so the
// quad has to be a true parallelogram.
void SoftBlender::drawTurned(const Picture& picture, const Target& target, const Point at[4], const Point texel[4],
                             const Rect& visible, const Tint& tint, bool blend) {
    if (visible.w <= 0 || visible.h <= 0 || picture.w <= 0 || picture.h <= 0) return;
    // Screen point p = at[0] + s * a + t * b for s, t in [0, 1): invert that map once.
    const float ax = at[1].x - at[0].x, ay = at[1].y - at[0].y;
    const float bx = at[3].x - at[0].x, by = at[3].y - at[0].y;
    const float det = ax * by - ay * bx;
    if (std::fabs(det) < 1e-6f) return;   // edge-on: covers no pixel centre
    // For corners (10,20), (18,20) and (10,24) as 0, 1 and 3, det is 32, sdx is 4 / 32 = 0.125 and
    // tdy is 8 / 32 = 0.25. Column 17 then has s = 7.5 * 0.125 = 0.9375, inside, and column 18 has
    // 1.0625, outside.
    const float sdx = by / det, sdy = -bx / det;   // ds per pixel in x and in y
    const float tdx = -ay / det, tdy = ax / det;
    const float ux = texel[1].x - texel[0].x, uy = texel[1].y - texel[0].y;   // texel step per unit of s
    const float vx = texel[3].x - texel[0].x, vy = texel[3].y - texel[0].y;   // and of t
    const int minX = picture.x, maxX = picture.x + picture.w - 1;
    const int minY = picture.y, maxY = picture.y + picture.h - 1;
    const float x0 = std::min({at[0].x, at[1].x, at[2].x, at[3].x}), x1 = std::max({at[0].x, at[1].x, at[2].x, at[3].x});
    const float y0 = std::min({at[0].y, at[1].y, at[2].y, at[3].y}), y1 = std::max({at[0].y, at[1].y, at[2].y, at[3].y});
    // Generous bounds, cut to `visible`; the exact columns are found row by row below.
    const int rowFrom = std::max(visible.y, static_cast<int>(std::floor(y0)));
    const int rowTo = std::min(visible.y + visible.h, static_cast<int>(std::ceil(y1)) + 1);
    const int colFrom = std::max(visible.x, static_cast<int>(std::floor(x0)));
    const int colTo = std::min(visible.x + visible.w, static_cast<int>(std::ceil(x1)) + 1);
    if (rowFrom >= rowTo || colFrom >= colTo) return;
    if (row_.size() < static_cast<size_t>(colTo - colFrom)) row_.resize(static_cast<size_t>(colTo - colFrom));
    const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
    const auto* base = reinterpret_cast<const uint8_t*>(picture.pixels);
    auto* out = reinterpret_cast<uint8_t*>(target.pixels);
    // The columns of a row whose centres have 0 <= q0 + q * x < 1.
    auto narrow = [](float q0, float dq, float& lo, float& hi) {
        // The coordinate is constant along the row, so either every column passes or the range is
        // made empty; dividing by dq is not possible here.
        if (dq == 0) {
            if (q0 < 0 || q0 >= 1) hi = lo - 1;
            return;
        }
        float a = (0 - q0) / dq, b = (1 - q0) / dq;
        // A negative dq meets the far edge first, so the two crossings swap.
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    for (int y = rowFrom; y < rowTo; ++y) {
        const float py = static_cast<float>(y) + 0.5f - at[0].y;
        // At the centre of column x: s = sRow + sdx * (x + 0.5 - at[0].x), and so t.
        const float sRow = sdy * py, tRow = tdy * py;
        const float cx = 0.5f - at[0].x;
        float lo = static_cast<float>(colFrom) + cx, hi = static_cast<float>(colTo) + cx;   // in x + cx
        narrow(sRow, sdx, lo, hi);
        narrow(tRow, tdx, lo, hi);
        // Continuing the example, cx is -9.5 and the range in x + cx is 0.5 to 8, so first is
        // ceil(10) = 10 and last is ceil(17.5) = 18: eight columns.
        int first = std::max(colFrom, static_cast<int>(std::ceil(lo - cx)));
        int last = std::min(colTo, static_cast<int>(std::ceil(hi - cx)));   // exclusive
        // The ends are checked exactly: a centre on the far edge belongs to the next quad.
        auto inside = [&](int x) {
            // Must stay the same arithmetic as the texel loop below, so that the s and t tested
            // here are the ones used there.
            const float px = static_cast<float>(x) + cx;
            const float s = sRow + sdx * px, t = tRow + tdx * px;
            return s >= 0 && s < 1 && t >= 0 && t < 1;
        };
        while (first < last && !inside(first)) ++first;
        while (last > first && !inside(last - 1)) --last;
        if (first >= last) continue;
        for (int x = first; x < last; ++x) {
            const float px = static_cast<float>(x) + cx;
            const float s = sRow + sdx * px, t = tRow + tdx * px;
            // The clamp matters at the edges: a mirrored quad running from texel 8 down to 0 gives
            // 8 at s = 0, one past the last column of an 8-texel picture, and is held to 7.
            const int tx = std::clamp(static_cast<int>(std::floor(texel[0].x + s * ux + t * vx)), minX, maxX);
            const int ty = std::clamp(static_cast<int>(std::floor(texel[0].y + s * uy + t * vy)), minY, maxY);
            row_[static_cast<size_t>(x - first)] =
                reinterpret_cast<const uint32_t*>(base + static_cast<std::ptrdiff_t>(ty) * picture.pitch)[tx];
        }
        // row_ is filled from index 0 whatever `first` is, so only the target pointer is offset by
        // it.
        const int n = last - first;
        if (tinted) tintRow(row_.data(), n, tint);
        uint32_t* dst = reinterpret_cast<uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * target.pitch) + first;
        if (blend) blendRow(row_.data(), dst, n);
        else std::memcpy(dst, row_.data(), static_cast<size_t>(n) * sizeof(uint32_t));
    }
}

}  // namespace eng
