/*
 * Supplies small procedural textures, a material that tints and textures a colour, and mesh tools
 * that bake the result into triangle colours. A texture is not drawn as such: Paint samples the
 * material once per triangle, so detail is limited by triangle size. Subdivide is therefore run
 * before Paint, and the end index it returns is passed on as the range to paint. Texture
 * coordinates repeat outside 0..1.
 */
#include "engine/render3d/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

int Wrap(float t, int n) {
    // Floor and the second modulo make negative coordinates repeat as well: with n = 4, t = -0.25
    // gives -1 and then 3, while t = 1.25 gives 5 and then 1.
    const int i = static_cast<int>(std::floor(t * static_cast<float>(n)));
    return ((i % n) + n) % n;
}

std::shared_ptr<Texture> Blank(int w, int h) {
    auto t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->texels.assign(static_cast<std::size_t>(w * h), Color::Clear());
    return t;
}

}  // namespace

Color Texture::Sample(Vec2 uv) const {
    if (texels.empty() || width <= 0 || height <= 0) return Color::Clear();
    return texels[static_cast<std::size_t>(Wrap(uv.y, height) * width + Wrap(uv.x, width))];
}

void Material::SetColor(Color c) {
    // The revision moves only on a real change, so comparing revisions shows whether colours baked
    // from this material are out of date.
    if (c == color_) return;
    color_ = c;
    ++revision_;
}

void Material::SetMainTexture(std::shared_ptr<const Texture> t) {
    // Textures are compared by pointer, so a new texture with equal texels still counts as a
    // change.
    if (t == texture_) return;
    texture_ = std::move(t);
    ++revision_;
}

Color Material::Shade(Color base, Vec2 uv) const {
    Color c = base;
    if (texture_) {
        const Color t = texture_->Sample(uv);
        // The texel's alpha says how far it covers the base, and the base's alpha is kept. Base
        // red 0.2 under a texel of red 1 and alpha 0.5 gives 0.6; a tint of 0.5 then makes it 0.3.
        c = Lerp(base, t.WithAlpha(1), t.a).WithAlpha(base.a);
    }
    return {c.r * color_.r, c.g * color_.g, c.b * color_.b, c.a * color_.a};
}

namespace texture {

std::shared_ptr<const Texture> Solid(Color c) {
    auto t = Blank(1, 1);
    t->texels[0] = c;
    return t;
}

std::shared_ptr<const Texture> Stripes(Color a, Color b, int count, bool alongU) {
    // One texel per stripe, in pairs, so the pattern still alternates where it wraps.
    const int n = std::max(1, count) * 2;
    auto t = alongU ? Blank(n, 1) : Blank(1, n);
    for (int i = 0; i < n; ++i) t->texels[static_cast<std::size_t>(i)] = i % 2 ? b : a;
    return t;
}

std::shared_ptr<const Texture> Dots(Color ground, Color dot, int cells) {
    constexpr int kCell = 4;
    const int n = std::max(1, cells) * kCell;
    auto t = Blank(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Rows of dots offset by half a cell, like a printed polka dot.
            const int cy = y / kCell;
            const float fx = static_cast<float>((x + (cy % 2) * kCell / 2) % kCell) + 0.5f;
            const float fy = static_cast<float>(y % kCell) + 0.5f;
            const float dx = fx - kCell * 0.5f, dy = fy - kCell * 0.5f;
            // Squared distances from the cell's centre are 0.5 for the middle four texels and at
            // least 2.5 for the rest, so a dot is a 2 by 2 block.
            t->At(x, y) = dx * dx + dy * dy <= 1.6f ? dot : ground;
        }
    return t;
}

std::shared_ptr<const Texture> Gradient(Color low, Color high, int steps) {
    // At least two steps, or the division by n - 1 would fail.
    const int n = std::max(2, steps);
    auto t = Blank(1, n);
    for (int i = 0; i < n; ++i)
        t->texels[static_cast<std::size_t>(i)] =
            Lerp(low, high, static_cast<float>(i) / static_cast<float>(n - 1));
    return t;
}

std::shared_ptr<const Texture> Checks(Color a, Color b, int cells) {
    const int n = std::max(1, cells) * 2;
    auto t = Blank(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) t->At(x, y) = (x + y) % 2 ? b : a;
    return t;
}

std::shared_ptr<const Texture> Zigzag(Color a, Color b, int count) {
    const int w = 8, h = 8 * std::max(1, count);
    auto t = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int peak = x < w / 2 ? x : w - 1 - x;  // 0..3 and back
            // Adding h keeps the value non-negative before the modulo. In column 2 the peak is 2,
            // so rows 2 to 4 take b, then again 8 rows on.
            const int row = (y - peak + h) % 8;
            t->At(x, y) = row < 3 ? b : a;
        }
    return t;
}

}  // namespace texture

namespace mesh {

// Splits triangles first to end - 1 into four wherever an edge exceeds maxEdge, repeating up to
// `levels` times, and returns the range's new end. Two triangles at 10 and 11, both split once,
// return 18. Triangles after the range move up, so indices saved for them go stale. triangleColors
// must hold one entry per triangle, even with vertex colours.
int Subdivide(Mesh& m, int first, int end, int levels, float maxEdge) {
    for (int l = 0; l < levels; ++l) {
        std::vector<int> indices(m.indices.begin(), m.indices.begin() + first * 3);
        std::vector<Color> colors(m.triangleColors.begin(), m.triangleColors.begin() + first);
        const bool perVertex = m.vertexColors.size() == m.positions.size();
        for (int t = first; t < end; ++t) {
            const int i0 = m.indices[static_cast<std::size_t>(t * 3)];
            const int i1 = m.indices[static_cast<std::size_t>(t * 3 + 1)];
            const int i2 = m.indices[static_cast<std::size_t>(t * 3 + 2)];
            auto at = [&](int i) { return m.positions[static_cast<std::size_t>(i)]; };
            auto len2 = [](Vec3 d) { return Dot(d, d); };
            const float longest =
                std::max({len2(at(i1) - at(i0)), len2(at(i2) - at(i1)), len2(at(i0) - at(i2))});
            // Squared lengths are compared to avoid square roots.
            if (longest <= maxEdge * maxEdge) {
                for (int k : {i0, i1, i2}) indices.push_back(k);
                colors.push_back(m.triangleColors[static_cast<std::size_t>(t)]);
                continue;
            }
            // Midpoints are appended, so existing indices stay valid; neighbours get their own
            // copies of a shared edge's midpoint.
            const int base = static_cast<int>(m.positions.size());
            auto mid = [&](int a, int b) {
                m.positions.push_back((m.positions[static_cast<std::size_t>(a)] +
                                       m.positions[static_cast<std::size_t>(b)]) *
                                      0.5f);
                if (perVertex)
                    m.vertexColors.push_back(Lerp(m.vertexColors[static_cast<std::size_t>(a)],
                                                  m.vertexColors[static_cast<std::size_t>(b)],
                                                  0.5f));
            };
            mid(i0, i1);
            mid(i1, i2);
            mid(i2, i0);
            const int a = base, b = base + 1, c = base + 2;
            // Same winding as the parent triangle.
            for (int tri : {i0, a, c, a, i1, b, c, b, i2, a, b, c}) indices.push_back(tri);
            for (int k = 0; k < 4; ++k)
                colors.push_back(m.triangleColors[static_cast<std::size_t>(t)]);
        }
        // Must be read before the tail is appended, while the count still stops at the split
        // range.
        const int newEnd = static_cast<int>(colors.size());
        indices.insert(indices.end(), m.indices.begin() + end * 3, m.indices.end());
        colors.insert(colors.end(), m.triangleColors.begin() + end, m.triangleColors.end());
        end = newEnd;
        m.indices = std::move(indices);
        m.triangleColors = std::move(colors);
    }
    return end;
}

void Paint(Mesh& m, int first, int end, const Material& mat, float vPerMetre) {
    for (int t = first; t < end; ++t) {
        const std::size_t k = static_cast<std::size_t>(t) * 3;
        const Vec3 c = (m.positions[static_cast<std::size_t>(m.indices[k])] +
                        m.positions[static_cast<std::size_t>(m.indices[k + 1])] +
                        m.positions[static_cast<std::size_t>(m.indices[k + 2])]) *
                       (1.0f / 3);
        // The angle round the mesh's Y axis becomes u: +Z gives 0.5 and +X gives 0.75.
        const float u = std::atan2(c.x, c.z) / (2 * kPi) + 0.5f;
        Color& col = m.triangleColors[static_cast<std::size_t>(t)];
        // The current colour is the base, so painting a range twice applies the material twice.
        col = mat.Shade(col, {u, c.y * vPerMetre});
    }
}

}  // namespace mesh

}  // namespace engine
