// The CPU rasteriser behind off-screen pictures: which pixels a triangle covers, clipping,
// blending and where text lands in its box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdl/SdlRenderBackend.h"
#include "engine/sdl/SoftwareRenderBackend.h"

using namespace engine;

namespace {

constexpr int kW = 64, kH = 48;

struct Rgba {
    int r, g, b, a;
};

Rgba At(const RgbaImage& img, int x, int y) {
    const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

RgbaImage Read(RenderBackend& r) {
    RgbaImage img;
    EXPECT_TRUE(r.ReadPixels(img));
    EXPECT_EQ(img.width, kW);
    EXPECT_EQ(img.height, kH);
    return img;
}

std::unique_ptr<SoftwareRenderBackend> Make() {
    std::string error;
    auto r = MakeSoftwareRenderer(kW, kH, error);
    EXPECT_TRUE(r) << error;
    return r;
}

void AddTriangle(std::vector<Vertex2D>& v, Vec2 a, Vec2 b, Vec2 c, Color col) {
    v.push_back({a, col});
    v.push_back({b, col});
    v.push_back({c, col});
}

// Red over black at alpha 0.5 (byte 128), once and twice.
constexpr int kOnce = 128;   // 255 * 128 / 255
constexpr int kTwice = 192;  // 128 + 128 * 127 / 255, rounded

TEST(SoftwareRender, SharedEdgesCoverEachPixelOnce) {
    auto r = Make();
    ASSERT_TRUE(r);
    const Color half{1, 0, 0, 0.5f};
    // A square split along its diagonal, whose line runs exactly through pixel centres, with the
    // two halves wound opposite ways.
    r->Clear(Color::Black());
    std::vector<Vertex2D> v;
    AddTriangle(v, {2.5f, 2.5f}, {17.5f, 2.5f}, {17.5f, 17.5f}, half);
    AddTriangle(v, {2.5f, 2.5f}, {2.5f, 17.5f}, {17.5f, 17.5f}, half);
    r->DrawTriangles(v, {});
    RgbaImage img = Read(*r);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Centres on the left and top sides belong to the square, on the right and bottom not.
            const bool inside = x >= 2 && x <= 16 && y >= 2 && y <= 16;
            EXPECT_EQ(At(img, x, y).r, inside ? kOnce : 0) << x << "," << y;
        }

    // An indexed fan around an off-grid centre, as the UI draws circles: inside it no gaps and
    // no pixel drawn twice; only pixels near the rim may go either way.
    r->Clear(Color::Black());
    const Vec2 c{31.3f, 23.7f};
    const float radius = 17.2f;
    const int n = 9;
    std::vector<Vertex2D> fan{{c, half}};
    std::vector<Vec2> rim;
    for (int i = 0; i < n; ++i) {
        const float t = 0.37f + 6.2831853f * static_cast<float>(i) / n;
        rim.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t)});
        fan.push_back({rim.back(), half});
    }
    std::vector<int> idx;
    for (int i = 0; i < n; ++i) {
        // Every other triangle wound the other way round.
        const int a = 1 + i, b = 1 + (i + 1) % n;
        if (i % 2)
            idx.insert(idx.end(), {0, a, b});
        else
            idx.insert(idx.end(), {b, a, 0});
    }
    r->DrawTriangles(fan, idx);
    img = Read(*r);
    int covered = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Signed distance from the centre's side of each rim edge (positive inside).
            double nearest = 1e9;
            for (int i = 0; i < n; ++i) {
                const Vec2 p = rim[i], q = rim[(i + 1) % n];
                const double ex = q.x - p.x, ey = q.y - p.y;
                const double len = std::sqrt(ex * ex + ey * ey);
                double d = (ex * (py - p.y) - ey * (px - p.x)) / len;
                if ((ex * (c.y - p.y) - ey * (c.x - p.x)) < 0) d = -d;
                nearest = std::min(nearest, d);
            }
            const int red = At(img, x, y).r;
            EXPECT_NE(red, kTwice) << x << "," << y;
            if (nearest > 0.01) {
                EXPECT_EQ(red, kOnce) << x << "," << y;
            } else if (nearest < -0.01) {
                EXPECT_EQ(red, 0) << x << "," << y;
            }
            covered += red == kOnce;
        }
    EXPECT_GT(covered, 600);  // about pi r^2 less the corners cut by the polygon
}

TEST(SoftwareRender, ClipsToSetClipAndBufferEdge) {
    auto r = Make();
    ASSERT_TRUE(r);
    r->Clear(Color::Black());
    // Truncated to whole pixels: x 10..29, y 5..14.
    const RectF clip{10.7f, 5.2f, 20.9f, 10.6f};
    r->SetClip(&clip);
    const Color green{0, 1, 0, 1};
    r->FillRect({-100, -100, 1000, 1000}, green);
    std::vector<Vertex2D> v;
    AddTriangle(v, {-500, -500}, {900, -500}, {-500, 900}, {0, 0, 1, 1});
    r->DrawTriangles(v, {});
    // Clearing ignores the clip, as SDL's does; drawing after it is clipped again.
    RgbaImage img = Read(*r);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool in = x >= 10 && x < 30 && y >= 5 && y < 15;
            const Rgba p = At(img, x, y);
            EXPECT_EQ(p.b, in ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p.g, 0) << x << "," << y;
        }

    // A clip reaching past the buffer, then none: shapes far beyond the edges fill it exactly.
    const RectF wide{-20, 40, 200, 100};
    r->SetClip(&wide);
    r->FillRect({-100, -100, 1000, 1000}, green);
    r->SetClip(nullptr);
    v.clear();
    AddTriangle(v, {-3000, -2000}, {1e7f, 30}, {-3000, 2000}, {1, 0, 0, 1});
    r->DrawTriangles(v, {});
    img = Read(*r);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgba p = At(img, x, y);
            EXPECT_EQ(p.r, 255) << x << "," << y;
            EXPECT_EQ(p.g, 0);
        }

    // A clip of no area draws nothing.
    r->Clear(Color::Black());
    const RectF none{5, 5, 0, 10};
    r->SetClip(&none);
    r->FillRect({0, 0, kW, kH}, green);
    r->SetClip(nullptr);
    img = Read(*r);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) EXPECT_EQ(At(img, x, y).g, 0);
}

TEST(SoftwareRender, BlendsOnlyTranslucentColours) {
    auto r = Make();
    ASSERT_TRUE(r);
    r->Clear({0.2f, 0.4f, 0.6f, 1});        // 51, 102, 153
    const Color orange{1, 0.5f, 0, 0.25f};  // 255, 128, 0 at 64
    r->FillRect({0, 0, 10, 10}, orange);
    std::vector<Vertex2D> v;
    AddTriangle(v, {20, 0}, {40, 0}, {20, 20}, orange);
    AddTriangle(v, {40, 20}, {60, 20}, {40, 40}, {1, 1, 1, 1});  // opaque: replaces
    AddTriangle(v, {0, 20}, {20, 20}, {0, 40}, {1, 1, 1, 0});    // invisible
    r->DrawTriangles(v, {});
    const RgbaImage img = Read(*r);
    // Each channel: (src * 64 + dst * 191) / 255; the stored alpha stays opaque.
    auto expectBlend = [](Rgba p) {
        EXPECT_NEAR(p.r, (255 * 64 + 51 * 191) / 255.0, 1);
        EXPECT_NEAR(p.g, (128 * 64 + 102 * 191) / 255.0, 1);
        EXPECT_NEAR(p.b, (0 * 64 + 153 * 191) / 255.0, 1);
        EXPECT_EQ(p.a, 255);
    };
    expectBlend(At(img, 5, 5));
    expectBlend(At(img, 22, 2));
    const Rgba white = At(img, 42, 22);
    EXPECT_EQ(white.r, 255);
    EXPECT_EQ(white.g, 255);
    EXPECT_EQ(white.b, 255);
    const Rgba untouched = At(img, 2, 22);
    EXPECT_EQ(untouched.r, 51);
    EXPECT_EQ(untouched.g, 102);
    EXPECT_EQ(untouched.b, 153);
}

TEST(SoftwareRender, ShadesBetweenVertexColours) {
    auto r = Make();
    ASSERT_TRUE(r);
    r->Clear(Color::Black());
    std::vector<Vertex2D> v{
        {{0, 0}, {1, 0, 0, 1}}, {{60, 0}, {0, 1, 0, 1}}, {{0, 45}, {0, 0, 1, 1}}};
    // A band that changes colour only from top to bottom, as the sky is drawn.
    v.push_back({{30, 47}, {0, 0, 0, 1}});
    v.push_back({{64, 47}, {0, 0, 0, 1}});
    v.push_back({{64, 31}, {1, 1, 1, 1}});
    r->DrawTriangles(v, {});
    const RgbaImage img = Read(*r);
    const Rgba nearRed = At(img, 1, 1), nearGreen = At(img, 57, 1), nearBlue = At(img, 1, 42);
    EXPECT_GT(nearRed.r, 230);
    EXPECT_GT(nearGreen.g, 230);
    EXPECT_GT(nearBlue.b, 230);
    // Centre (x + 0.5, y + 0.5) = (20.5, 15.5): weights 1 - 20.5/60 - 15.5/45, 20.5/60, 15.5/45.
    const Rgba mid = At(img, 20, 15);
    EXPECT_NEAR(mid.r, 255 * (1 - 20.5 / 60 - 15.5 / 45), 2);
    EXPECT_NEAR(mid.g, 255 * (20.5 / 60), 2);
    EXPECT_NEAR(mid.b, 255 * (15.5 / 45), 2);
    // Grey from 255 at y = 31 to 0 at y = 47 along the right edge.
    const Rgba grey = At(img, 63, 39);
    EXPECT_NEAR(grey.r, 255 * (47 - 39.5) / 16, 2);
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
}

// The box around every pixel that differs from the background.
struct Ink {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    int brightest = 0;
};
Ink InkOf(const RgbaImage& img) {
    Ink k;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Rgba p = At(img, x, y);
            if (p.r == 0 && p.g == 0 && p.b == 0) continue;
            EXPECT_EQ(p.r, 0);
            EXPECT_EQ(p.b, 0);
            k.x0 = std::min(k.x0, x);
            k.y0 = std::min(k.y0, y);
            k.x1 = std::max(k.x1, x + 1);
            k.y1 = std::max(k.y1, y + 1);
            k.brightest = std::max(k.brightest, p.g);
        }
    return k;
}

TEST(SoftwareRender, TextLandsInsideItsBoxAsAligned) {
    if (FindGameFont().empty()) GTEST_SKIP() << "no font installed";
    auto r = Make();
    ASSERT_TRUE(r);
    const Color green{0, 1, 0, 1};
    const std::string word = "Hi 走";
    const Vec2 size = r->MeasureText(word, 16, false);
    ASSERT_GT(size.x, 10);
    ASSERT_GT(size.y, 10);
    ASSERT_LT(size.x, 50);
    const RectF box{4, 4, 56, 40};
    struct Case {
        TextAlign align;
        float x, y;  // where the measured text's top-left corner belongs
    };
    const Case cases[] = {
        {TextAlign::UpperLeft, box.x, box.y},
        {TextAlign::MiddleCenter, box.x + (box.w - size.x) / 2, box.y + (box.h - size.y) / 2},
        {TextAlign::LowerRight, box.x + box.w - size.x, box.y + box.h - size.y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        r->Clear(Color::Black());
        r->DrawText(word, box, 16, green, c.align, false, 1);
        const Ink ink = InkOf(Read(*r));
        EXPECT_GT(ink.brightest, 200);  // full coverage shows the colour itself
        // Glyphs sit inside the measured rectangle, which sits where the alignment puts it.
        EXPECT_GE(ink.x0, std::floor(c.x));
        EXPECT_GE(ink.y0, std::floor(c.y));
        EXPECT_LE(ink.x1, std::floor(c.x) + size.x);
        EXPECT_LE(ink.y1, std::floor(c.y) + size.y);
        // And fill most of it across: no more than a few pixels of side bearing.
        EXPECT_LE(ink.x0, std::floor(c.x) + 3);
        EXPECT_GE(ink.x1, std::floor(c.x) + size.x - 3);
    }

    // Clipped text keeps to the clip.
    r->Clear(Color::Black());
    const RectF clip{0, 0, 12, kH};
    r->SetClip(&clip);
    r->DrawText(word, box, 16, green, TextAlign::UpperLeft, false, 1);
    r->SetClip(nullptr);
    const Ink clipped = InkOf(Read(*r));
    EXPECT_GT(clipped.x1, 4);
    EXPECT_LE(clipped.x1, 12);
}

}  // namespace
