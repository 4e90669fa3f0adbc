/*
 * Rasterises on the CPU into a buffer of RGBA words. Shapes are cut into horizontal spans, clipped
 * to a half-open rectangle, then overwritten where opaque and blended where not. Triangles follow
 * exact fixed-point edges, and rectangles and pictures use the same pixel-centre rule, so
 * neighbouring shapes meet without a seam. The buffer and the clip live in Impl and are set up by
 * the constructor; the clip must stay inside the buffer, because the span writers check no bounds.
 */
#include "engine/sdl/SoftwareRenderBackend.h"

#include "engine/sdl/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/sdl/SdlRenderBackend.h"

namespace engine {

// Pixels are RGBA bytes handled as 32-bit words; the blend below relies on red and blue sharing
// one word's even bytes and green and alpha its odd bytes.
static_assert(std::endian::native == std::endian::little, "RGBA words assume little-endian");

namespace {

std::uint32_t ToByte(float v) {
    // Written as a negated test because NaN fails every ordered comparison: `v <= 0` would let it
    // through to a cast with no defined result.
    if (!(v > 0)) return 0;  // NaN too
    return static_cast<std::uint32_t>(std::min(v, 1.0f) * 255.0f + 0.5f);
}

// Red sits in the lowest byte, first in memory on a little-endian machine. Each argument must be
// at most 255, or it spills into the next channel.
std::uint32_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

std::uint32_t PackColor(Color c) {
    return Pack(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

// Picks bytes 0 and 2, leaving eight spare bits above each: room for a product as large as 255 *
// 255 = 65025.
constexpr std::uint32_t kLanes = 0x00FF00FF;

// A colour split into the two 16-bit-lane words the blend works on; the alpha lane carries 255 so
// that the stored alpha becomes src + dst * (1 - src).
struct BlendSource {
    // The colour's own alpha is dropped here; callers pass it to Blend separately as the coverage.
    std::uint32_t rb, ag;
    explicit BlendSource(std::uint32_t rgba)
        : rb(rgba & kLanes), ag(((rgba >> 8) & 0xFF) | 0x00FF0000) {}
};

// Source over destination with coverage a in 0..255, each channel rounded as x / 255 is.
inline std::uint32_t Blend(std::uint32_t d, BlendSource s, std::uint32_t a) {
    // The two weights add up to 255, so a lane reaches at most 65025 + 128 and does not carry into
    // its neighbour. Adding the high byte before the shift turns / 256 into a rounded / 255: 200
    // over 100 at coverage 128 is 25600 + 12700 + 128 = 38428, plus 150 is 38578, and the high
    // byte is 150.
    const std::uint32_t ia = 255 - a;
    std::uint32_t rb = s.rb * a + (d & kLanes) * ia + 0x00800080;
    rb = ((rb + ((rb >> 8) & kLanes)) >> 8) & kLanes;
    std::uint32_t ag = s.ag * a + ((d >> 8) & kLanes) * ia + 0x00800080;
    // Green and alpha belong in the odd bytes, so the high byte of each lane stays where it is and
    // is not shifted down.
    ag = (ag + ((ag >> 8) & kLanes)) & ~kLanes;
    return rb | ag;
}

// Spans are most of the frame's work; at -O2 the compiler leaves these loops a pixel at a time.
void FillPixels(std::uint32_t* p, int n, std::uint32_t rgba) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(rgba));
    // Unaligned stores, since a span can start at any pixel. The plain loop after this finishes
    // the tail, or does all the work without SSE2.
    for (; n >= 8; n -= 8, p += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v);
    }
#endif
    for (; n > 0; --n) *p++ = rgba;
}

// Blend with the same rounding per pixel.
void BlendPixels(std::uint32_t* p, int n, std::uint32_t rgba, std::uint32_t a) {
    const BlendSource s(rgba);
#if defined(__SSE2__)
    // The products can exceed a signed short, but only their bits matter: the additions and
    // multiplications wrap at 16 bits and the shifts are logical, so the lanes act as unsigned.
    const auto r = static_cast<short>((rgba & 0xFF) * a);
    const auto g = static_cast<short>(((rgba >> 8) & 0xFF) * a);
    const auto b = static_cast<short>(((rgba >> 16) & 0xFF) * a);
    // Alpha's source value is 255, as in BlendSource, so the vector and scalar paths store the
    // same alpha.
    const auto al = static_cast<short>(255 * a);
    const __m128i src =
        _mm_add_epi16(_mm_setr_epi16(r, g, b, al, r, g, b, al), _mm_set1_epi16(128));
    const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - a));
    const __m128i zero = _mm_setzero_si128();
    auto half = [&](__m128i d) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, ia), src);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    // Four pixels widen into two groups of eight 16-bit channels and are packed again. Each result
    // is at most 255, so the saturating pack alters nothing.
    for (; n >= 4; n -= 4, p += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lo = half(_mm_unpacklo_epi8(d, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; n > 0; --n, ++p) *p = Blend(*p, s, a);
}

// x * y / 255, rounded, for values up to 255: 128 * 128 + 128 = 16512, plus 64 is 16576, and >> 8
// gives 64.
inline std::uint32_t MulDiv255(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Sub-pixel precision of vertex positions: 1/256 px.
constexpr std::int64_t kSub = 256;
// Farther vertices are pulled in so that every product below fits in 64 bits.
constexpr float kMaxCoord = 1 << 20;

// C++ division cuts toward zero, so a negative inexact quotient goes down by one: -7 / 2 is -3 and
// the floor is -4.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    std::int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
std::int64_t CeilDiv(std::int64_t n, std::int64_t d) {  // d > 0
    return -FloorDiv(-n, d);
}

// In units of 1/256 pixel: 10.5 px is stored as 2688.
struct FixedPoint {
    std::int64_t x, y;
};

// Walks one edge row by row. For the row whose centre is at Yc, q is the first pixel whose centre
// lies at or right of the edge, computed exactly (ceil of a rational, stepped as quotient and
// remainder). Two triangles sharing an edge therefore split its pixels without gap or overlap:
// the left one stops where the right one starts. Rows run from the top vertex inclusive to the
// bottom one exclusive, which together make the top-left rule.
struct EdgeWalker {
    // The exact crossing, measured in pixel centres, is q - r / d with 0 <= r < d. qs and rs are
    // the whole and fractional parts of its move per row.
    std::int64_t q = 0, r = 0, d = 1, qs = 0, rs = 0;
    // Requires dy above zero, as d is a divisor. For an edge from (0, 0) to (2, 4) px, row 1 is
    // crossed at x = 0.75; pixel 0 is centred at 0.5, left of it, so q is 1. One Step moves the
    // crossing to 1.25, and q stays 1 because that pixel's centre is at 1.5.
    void Init(FixedPoint a, FixedPoint b, int row) {  // a.y < b.y
        const std::int64_t dy = b.y - a.y, dx = b.x - a.x;
        d = dy * kSub;
        const std::int64_t yc = row * kSub + kSub / 2;
        const std::int64_t n = a.x * dy + (yc - a.y) * dx - (kSub / 2) * dy;
        q = FloorDiv(n, d);
        r = n - q * d;
        // Turns the floor into a ceiling; r becomes the distance by which q overshoots the
        // crossing.
        if (r != 0) {
            ++q;
            r = d - r;
        }
        const std::int64_t step = kSub * dx;
        qs = FloorDiv(step, d);
        rs = step - qs * d;
    }
    void Step() {
        q += qs;
        r -= rs;
        // The overshoot is used up, so the next pixel is now the first one right of the edge.
        if (r < 0) {
            ++q;
            r += d;
        }
    }
};

// First pixel row (or column) whose centre is at or beyond a fixed-point coordinate.
int FirstCentreAtOrAfter(std::int64_t v) {
    // Pixel i has its centre at i * 256 + 128, so 640 (2.5 px) gives 2 and 641 gives 3.
    return static_cast<int>(CeilDiv(v - kSub / 2, kSub));
}

}  // namespace

struct SoftwareRenderBackend::Impl {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    // SetClip keeps 0 <= clipX0 <= clipX1 <= width, and likewise for y. The drawing loops rely on
    // this to stay inside `pixels`.
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;  // half-open

    // One coverage byte a pixel, blended in with the colour asked for.
    struct CachedText {
        std::vector<std::uint8_t> coverage;
        int w = 0, h = 0;
    };
    TextCache<CachedText> texts;

    std::uint32_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }

    // x0 and x1 must already be clipped. An alpha of 0 writes nothing.
    void Span(int y, int x0, int x1, std::uint32_t rgba) {
        const std::uint32_t a = rgba >> 24;
        if (a == 255)
            FillPixels(Row(y) + x0, x1 - x0, rgba);
        else if (a != 0)
            BlendPixels(Row(y) + x0, x1 - x0, rgba, a);
    }

    // Rendered as the SDL_Renderer backend renders it, so both lay text out alike.
    CachedText* Text(std::string_view utf8, int px, bool bold, int wrap) {
        return texts.Get(utf8, px, bold, wrap, [](SDL_Surface* surf, CachedText& ct) {
            ct.w = surf->w;
            ct.h = surf->h;
            ct.coverage.resize(static_cast<std::size_t>(ct.w) * ct.h);
            SDL_LockSurface(surf);
            // Only alpha is kept, located by the format's mask and shift. The rows are read as
            // 32-bit words and stepped by pitch, since they may be padded.
            const SDL_PixelFormat* fmt = surf->format;
            for (int y = 0; y < ct.h; ++y) {
                const auto* row =
                    reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surf->pixels) +
                                                    static_cast<std::size_t>(y) * surf->pitch);
                for (int x = 0; x < ct.w; ++x)
                    ct.coverage[static_cast<std::size_t>(y) * ct.w + x] =
                        static_cast<std::uint8_t>((row[x] & fmt->Amask) >> fmt->Ashift);
            }
            SDL_UnlockSurface(surf);
            return true;
        });
    }

    void Triangle(const Vertex2D& va, const Vertex2D& vb, const Vertex2D& vc, std::uint32_t ca,
                  std::uint32_t cb, std::uint32_t cc);
};

// Snaps the points, sorts them by height, finds the visible rows, sets up the shading, then walks
// the long edge against the two short ones. Either winding is drawn, because the sign of the cross
// product only decides which side the long edge is on.
void SoftwareRenderBackend::Impl::Triangle(const Vertex2D& va, const Vertex2D& vb,
                                           const Vertex2D& vc, std::uint32_t ca, std::uint32_t cb,
                                           std::uint32_t cc) {
    if ((ca | cb | cc) >> 24 == 0) return;  // wholly transparent
    auto snap = [](Vec2 p, FixedPoint& out) {
        // One non-finite position drops the whole triangle; rounding NaN to an integer has no
        // defined result.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        // Equal input positions snap to equal points, which is what lets triangles with a common
        // edge share it exactly.
        out.x = std::llround(std::clamp(p.x, -kMaxCoord, kMaxCoord) * kSub);
        out.y = std::llround(std::clamp(p.y, -kMaxCoord, kMaxCoord) * kSub);
        return true;
    };
    FixedPoint p[3];
    if (!snap(va.position, p[0]) || !snap(vb.position, p[1]) || !snap(vc.position, p[2])) return;
    std::uint32_t col[3] = {ca, cb, cc};
    // Sorted top to bottom; the colours travel with their points.
    if (p[1].y < p[0].y) std::swap(p[0], p[1]), std::swap(col[0], col[1]);
    if (p[2].y < p[1].y) std::swap(p[1], p[2]), std::swap(col[1], col[2]);
    // The second swap may have brought the topmost point into the middle, so the first pair is
    // compared again.
    if (p[1].y < p[0].y) std::swap(p[0], p[1]), std::swap(col[0], col[1]);
    const FixedPoint a = p[0], b = p[1], c = p[2];
    // Twice the signed area. Zero means the points lie on a line, cover nothing and would make the
    // shading divide by zero.
    const std::int64_t cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (cross == 0) return;
    const bool longLeft = cross > 0;  // the middle point lies right of the top-bottom edge

    const int rowTop = std::max(FirstCentreAtOrAfter(a.y), clipY0);
    // Clamped at both ends: with the middle point above the clip the upper part has no rows, and
    // with it below the clip the lower part has none.
    const int rowMid = std::clamp(FirstCentreAtOrAfter(b.y), clipY0, clipY1);
    const int rowEnd = std::min(FirstCentreAtOrAfter(c.y), clipY1);
    if (rowTop >= rowEnd || clipX0 >= clipX1) return;

    const bool flat = col[0] == col[1] && col[1] == col[2];
    // Shading: each channel as a plane over the pixel centres, in 16.16 fixed point.
    std::int32_t start[4] = {}, dx[4] = {}, dyv[4] = {};
    float ox = 0, oy = 0;  // the plane's origin (the top point) in pixels
    bool rowsFlat = false;
    if (!flat) {
        const float inv = 1.0f / kSub;
        ox = static_cast<float>(a.x) * inv;
        oy = static_cast<float>(a.y) * inv;
        const float e1x = static_cast<float>(b.x - a.x) * inv,
                    e1y = static_cast<float>(b.y - a.y) * inv;
        const float e2x = static_cast<float>(c.x - a.x) * inv,
                    e2y = static_cast<float>(c.y - a.y) * inv;
        // Two edges from the top point fix each channel's slopes. With edges (10, 0) and (0, 10)
        // px and a channel going 0, 100, 0, det is 100, gx is 100 * 10 / 100 = 10 a pixel and gy
        // is 0.
        const float det = e1x * e2y - e2x * e1y;
        rowsFlat = true;
        for (int k = 0; k < 4; ++k) {
            const float v0 = static_cast<float>((col[0] >> (8 * k)) & 0xFF);
            const float d1 = static_cast<float>((col[1] >> (8 * k)) & 0xFF) - v0;
            const float d2 = static_cast<float>((col[2] >> (8 * k)) & 0xFF) - v0;
            const float gx = (d1 * e2y - d2 * e1y) / det;
            const float gy = (d2 * e1x - d1 * e2x) / det;
            // The half makes the later shift by 16 round to the nearest value instead of down.
            start[k] = static_cast<std::int32_t>(std::lround((v0 + 0.5f) * 65536.0f));
            dx[k] = static_cast<std::int32_t>(std::lround(gx * 65536.0f));
            dyv[k] = static_cast<std::int32_t>(std::lround(gy * 65536.0f));
            // If no channel changes along x, each row has one colour and can go through Span, as
            // in a vertical gradient.
            if (dx[k] != 0) rowsFlat = false;
        }
    }
    const bool opaque = (col[0] & col[1] & col[2]) >> 24 == 255;
    auto channelAt = [&](int k, float x, float y) {
        const float v = static_cast<float>(start[k]) + static_cast<float>(dx[k]) * (x - ox) +
                        static_cast<float>(dyv[k]) * (y - oy);
        // The upper limit is 255 plus a full fraction, so the shift by 16 gives at most 255 and
        // cannot spill into the next channel.
        return static_cast<std::int32_t>(std::clamp(v, 0.0f, 255.0f * 65536.0f + 65535.0f));
    };
    auto span = [&](int y, int x0, int x1) {
        const float fy = static_cast<float>(y) + 0.5f;
        if (rowsFlat) {
            const float fx = static_cast<float>(x0) + 0.5f;
            Span(y, x0, x1,
                 Pack(static_cast<std::uint32_t>(channelAt(0, fx, fy)) >> 16,
                      static_cast<std::uint32_t>(channelAt(1, fx, fy)) >> 16,
                      static_cast<std::uint32_t>(channelAt(2, fx, fy)) >> 16,
                      static_cast<std::uint32_t>(channelAt(3, fx, fy)) >> 16));
            return;
        }
        // Both ends clamped into range, so every value stepped between them stays in range.
        std::int32_t v[4], step[4];
        const int n = x1 - x0;
        for (int k = 0; k < 4; ++k) {
            v[k] = channelAt(k, static_cast<float>(x0) + 0.5f, fy);
            const std::int32_t last = channelAt(k, static_cast<float>(x1) - 0.5f, fy);
            // A single pixel needs no step, and n - 1 would be zero. Otherwise the division cuts
            // toward zero, so the steps end at or just short of `last`.
            step[k] = n > 1 ? (last - v[k]) / (n - 1) : 0;
        }
        std::uint32_t* row = Row(y);
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t r = static_cast<std::uint32_t>(v[0]) >> 16;
            const std::uint32_t g = static_cast<std::uint32_t>(v[1]) >> 16;
            const std::uint32_t bl = static_cast<std::uint32_t>(v[2]) >> 16;
            const std::uint32_t al = static_cast<std::uint32_t>(v[3]) >> 16;
            if (opaque)
                row[x] = Pack(r, g, bl, 255);
            else if (al != 0)
                row[x] = Blend(row[x], BlendSource(Pack(r, g, bl, 255)), al);
            for (int k = 0; k < 4; ++k) v[k] += step[k];
        }
    };

    // Each row's span goes to `fill` with x0 < x1, already clipped.
    auto walk = [&](auto&& fill) {
        EdgeWalker longEdge, shortEdge;
        // References, so the side is settled once, while shortEdge can be set up again for the
        // lower part.
        EdgeWalker& left = longLeft ? longEdge : shortEdge;
        EdgeWalker& right = longLeft ? shortEdge : longEdge;
        longEdge.Init(a, c, rowTop);
        int y = rowTop;
        auto rows = [&](int until) {
            for (; y < until; ++y) {
                // left.q is the first pixel inside and right.q the first one past the triangle, so
                // x1 is exclusive.
                const int x0 = static_cast<int>(std::max<std::int64_t>(left.q, clipX0));
                const int x1 = static_cast<int>(std::min<std::int64_t>(right.q, clipX1));
                if (x0 < x1) fill(y, x0, x1);
                // Both edges advance even when the row's span is empty, to stay level with y.
                longEdge.Step();
                shortEdge.Step();
            }
        };
        if (y < rowMid) {
            // Starts at y rather than at the vertex, so clipped rows cost nothing. A flat top
            // leaves no rows here, which keeps a dy of zero out of Init; the test below does the
            // same for a flat bottom.
            shortEdge.Init(a, b, y);
            rows(rowMid);
        }
        if (y < rowEnd) {
            shortEdge.Init(b, c, y);
            rows(rowEnd);
        }
    };
    // Flat colours, most of the scene, take the short way.
    const std::uint32_t flatColor = col[0];
    if (flat && opaque)
        walk([&](int y, int x0, int x1) { FillPixels(Row(y) + x0, x1 - x0, flatColor); });
    else if (flat)
        walk([&](int y, int x0, int x1) {
            BlendPixels(Row(y) + x0, x1 - x0, flatColor, flatColor >> 24);
        });
    else
        walk(span);
}

SoftwareRenderBackend::SoftwareRenderBackend(int width, int height, std::string fontPath)
    : impl_(std::make_unique<Impl>()) {
    // A negative size becomes 0, which gives an empty buffer and an empty clip.
    impl_->width = std::max(width, 0);
    impl_->height = std::max(height, 0);
    // Zeroed like a fresh SDL surface: black and fully transparent until cleared.
    impl_->pixels.assign(static_cast<std::size_t>(impl_->width) * impl_->height, 0);
    impl_->texts.fontPath = std::move(fontPath);
    // Needs width and height set first; until this call the clip is empty and shapes would draw
    // nothing.
    SetClip(nullptr);
}

SoftwareRenderBackend::~SoftwareRenderBackend() = default;

Vec2 SoftwareRenderBackend::OutputSize() const {
    return {static_cast<float>(impl_->width), static_cast<float>(impl_->height)};
}

void SoftwareRenderBackend::Clear(Color c) {
    // Like SDL_RenderClear: opaque, and regardless of the clip.
    const std::uint32_t rgba = PackColor(c) | 0xFF000000u;
    FillPixels(impl_->pixels.data(), static_cast<int>(impl_->pixels.size()), rgba);
}

void SoftwareRenderBackend::FillRect(const RectF& r, Color c) {
    // Pixels whose centres lie inside, as for triangles, so rects and quads meet alike.
    auto first = [](float v) {
        // An x range from 2.5 to 4.5 gives 2 and 4, so pixels 2 and 3 are filled. A non-finite
        // value counts as 0.
        return std::isfinite(v)
                   ? static_cast<int>(std::clamp(std::ceil(v - 0.5f), -kMaxCoord, kMaxCoord))
                   : 0;
    };
    Impl& m = *impl_;
    // The right side is rounded from r.x + r.w, not from the width alone, so a rectangle starting
    // there begins at the very pixel where this one stops.
    const int x0 = std::max(first(r.x), m.clipX0), x1 = std::min(first(r.x + r.w), m.clipX1);
    const int y0 = std::max(first(r.y), m.clipY0), y1 = std::min(first(r.y + r.h), m.clipY1);
    if (x0 >= x1) return;
    const std::uint32_t rgba = PackColor(c);
    for (int y = y0; y < y1; ++y) m.Span(y, x0, x1, rgba);
}

void SoftwareRenderBackend::DrawTriangles(const std::vector<Vertex2D>& vertices,
                                          const std::vector<int>& indices) {
    const int n = static_cast<int>(vertices.size());
    if (indices.empty()) {
        // One or two vertices left over at the end are ignored.
        for (int i = 0; i + 2 < n; i += 3)
            impl_->Triangle(vertices[i], vertices[i + 1], vertices[i + 2],
                            PackColor(vertices[i].color), PackColor(vertices[i + 1].color),
                            PackColor(vertices[i + 2].color));
        return;
    }
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const int ia = indices[i], ib = indices[i + 1], ic = indices[i + 2];
        // An index out of range costs only its own triangle; the rest are still drawn.
        if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
        impl_->Triangle(vertices[ia], vertices[ib], vertices[ic], PackColor(vertices[ia].color),
                        PackColor(vertices[ib].color), PackColor(vertices[ic].color));
    }
}

Vec2 SoftwareRenderBackend::MeasureText(std::string_view utf8, float pixelSize, bool bold) {
    auto* t = impl_->Text(utf8, std::max(1, static_cast<int>(pixelSize + 0.5f)), bold, 0);
    return t ? Vec2{static_cast<float>(t->w), static_cast<float>(t->h)} : Vec2{};
}

void SoftwareRenderBackend::DrawText(std::string_view utf8, const RectF& box, float pixelSize,
                                     Color c, TextAlign align, bool bold, float /*lineSpacing*/) {
    if (utf8.empty() || pixelSize < 1) return;
    const int px = static_cast<int>(pixelSize + 0.5f);
    auto* t = impl_->Text(utf8, px, bold, static_cast<int>(box.w));
    if (!t) return;
    // Placed as SdlRenderBackend::DrawText places it.
    const Vec2 at =
        AlignedTextOrigin(box, static_cast<float>(t->w), static_cast<float>(t->h), align);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const float fx = std::clamp(at.x, -kMaxCoord, kMaxCoord);
    const float fy = std::clamp(at.y, -kMaxCoord, kMaxCoord);
    // Text starts on a whole pixel, so each coverage byte belongs to exactly one pixel: 10.7
    // becomes 10.
    const int ox = static_cast<int>(fx), oy = static_cast<int>(fy);
    Impl& m = *impl_;
    const int x0 = std::max(ox, m.clipX0), x1 = std::min(ox + t->w, m.clipX1);
    const int y0 = std::max(oy, m.clipY0), y1 = std::min(oy + t->h, m.clipY1);
    if (x0 >= x1 || y0 >= y1) return;
    const std::uint32_t rgba = PackColor(c);
    const std::uint32_t alpha = rgba >> 24;
    if (alpha == 0) return;
    const BlendSource src(rgba);
    for (int yy = y0; yy < y1; ++yy) {
        // Skips the rows and columns the clip cuts off: with ox = -5 and a clip from 0, reading
        // starts at column 5.
        const std::uint8_t* cov =
            t->coverage.data() + static_cast<std::size_t>(yy - oy) * t->w + (x0 - ox);
        std::uint32_t* dst = m.Row(yy);
        for (int xx = x0; xx < x1; ++xx, ++cov) {
            if (*cov == 0) continue;
            // Coverage scaled by the colour's alpha: 128 under an alpha of 128 blends at 64.
            const std::uint32_t k = alpha == 255 ? *cov : MulDiv255(*cov, alpha);
            if (k == 255)
                dst[xx] = rgba | 0xFF000000u;
            else if (k != 0)
                dst[xx] = Blend(dst[xx], src, k);
        }
    }
}

void SoftwareRenderBackend::SetClip(const RectF* clip) {
    Impl& m = *impl_;
    if (!clip) {
        m.clipX0 = m.clipY0 = 0;
        m.clipX1 = m.width;
        m.clipY1 = m.height;
        return;
    }
    // Truncated to whole pixels as SDL_Rect clips are.
    auto whole = [](float v) {
        return std::isfinite(v) ? static_cast<int>(std::clamp(v, -kMaxCoord, kMaxCoord)) : 0;
    };
    const int x = whole(clip->x), y = whole(clip->y), w = whole(clip->w), h = whole(clip->h);
    // The ends below are computed from the unclamped x and y: x = -10 and w = 30 clip from 0 to
    // 20. A negative size, or a rectangle wholly outside, leaves an empty clip.
    m.clipX0 = std::clamp(x, 0, m.width);
    m.clipY0 = std::clamp(y, 0, m.height);
    m.clipX1 = std::clamp(x + std::max(w, 0), m.clipX0, m.width);
    m.clipY1 = std::clamp(y + std::max(h, 0), m.clipY0, m.height);
}

void SoftwareRenderBackend::DrawImage(const RgbaImage& img, const RectF& dst, Color tint) {
    if (img.width <= 0 || img.height <= 0 || dst.w <= 0 || dst.h <= 0 ||
        img.pixels.size() < static_cast<std::size_t>(img.width) * img.height * 4)
        return;
    if (!std::isfinite(dst.x) || !std::isfinite(dst.y) || !std::isfinite(dst.w) ||
        !std::isfinite(dst.h))
        return;
    Impl& m = *impl_;
    auto first = [](float v) {
        return static_cast<int>(std::clamp(std::ceil(v - 0.5f), -kMaxCoord, kMaxCoord));
    };
    const int x0 = std::max(first(dst.x), m.clipX0), x1 = std::min(first(dst.x + dst.w), m.clipX1);
    const int y0 = std::max(first(dst.y), m.clipY0), y1 = std::min(first(dst.y + dst.h), m.clipY1);
    // Source pixels per destination pixel: 100 wide drawn at 50 gives sx = 2, so the first centre,
    // 0.5, reads column 1.
    const float sx = img.width / dst.w, sy = img.height / dst.h;
    for (int y = y0; y < y1; ++y) {
        // Nearest source pixel of each destination pixel's centre.
        const int iy = std::clamp(static_cast<int>((y + 0.5f - dst.y) * sy), 0, img.height - 1);
        std::uint32_t* row = m.Row(y);
        for (int x = x0; x < x1; ++x) {
            // The clamp catches rounding that would put the last centre one past the picture's
            // edge.
            const int ix = std::clamp(static_cast<int>((x + 0.5f - dst.x) * sx), 0, img.width - 1);
            const std::uint8_t* p =
                &img.pixels[(static_cast<std::size_t>(iy) * img.width + ix) * 4];
            // The tint multiplies all four channels, so its alpha fades the picture.
            const Color c{p[0] / 255.0f * tint.r, p[1] / 255.0f * tint.g, p[2] / 255.0f * tint.b,
                          p[3] / 255.0f * tint.a};
            const std::uint32_t rgba = PackColor(c);
            const std::uint32_t a = rgba >> 24;
            if (a == 255)
                row[x] = rgba;
            else if (a != 0)
                row[x] = Blend(row[x], BlendSource(rgba), a);
        }
    }
}

// The words already lie in memory as R, G, B, A bytes, so a plain copy does; the clip plays no
// part.
bool SoftwareRenderBackend::ReadPixels(RgbaImage& out) {
    out.width = impl_->width;
    out.height = impl_->height;
    out.pixels.resize(impl_->pixels.size() * 4);
    std::memcpy(out.pixels.data(), impl_->pixels.data(), out.pixels.size());
    return true;
}

// Fails only when text rendering cannot start. With no known font present the backend is still
// made, with an empty font path.
std::unique_ptr<SoftwareRenderBackend> MakeSoftwareRenderer(int width, int height,
                                                            std::string& error) {
    if (!StartTextRendering(error)) return nullptr;
    return std::make_unique<SoftwareRenderBackend>(width, height, FindGameFont());
}

}  // namespace engine
