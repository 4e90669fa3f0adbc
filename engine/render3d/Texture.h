#pragma once
// Textures made in code and the materials that carry them. A texture is a small wrapping image
// whose texels lie over a surface's own colours: a clear texel leaves the colour underneath, an
// opaque one replaces it, so a pattern can cover part of a surface. A material pairs a texture
// with a tint; its revision counts changes, so whoever paints with it knows when to repaint.
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/render3d/Mesh.h"

namespace engine {

struct Texture {
    int width = 1, height = 1;
    std::vector<Color> texels{Color::Clear()};  // row-major, row 0 at v = 0
    // Nearest texel, wrapping in both directions.
    Color Sample(Vec2 uv) const;
    Color& At(int x, int y) { return texels[static_cast<std::size_t>(y * width + x)]; }
};

class Material {
  public:
    const Color& color() const { return color_; }
    const std::shared_ptr<const Texture>& mainTexture() const { return texture_; }
    unsigned revision() const { return revision_; }
    void SetColor(Color c);
    void SetMainTexture(std::shared_ptr<const Texture> t);
    // `base` under the texel at `uv`, tinted by the colour.
    Color Shade(Color base, Vec2 uv) const;

  private:
    Color color_ = Color::White();
    std::shared_ptr<const Texture> texture_;
    unsigned revision_ = 0;
};

namespace texture {

std::shared_ptr<const Texture> Solid(Color c);
// `count` bands of a and b along v (rings round a limb) or along u (lengthwise) when `alongU`.
std::shared_ptr<const Texture> Stripes(Color a, Color b, int count, bool alongU = false);
// Round dots of `dot` on `ground`, `cells` to a repeat in each direction.
std::shared_ptr<const Texture> Dots(Color ground, Color dot, int cells);
// A smooth blend from `low` (v = 0) to `high` (v just below 1) in `steps` rows.
std::shared_ptr<const Texture> Gradient(Color low, Color high, int steps = 8);
std::shared_ptr<const Texture> Checks(Color a, Color b, int cells);
// Zigzag bands: a chevron of b across a, `count` to a repeat.
std::shared_ptr<const Texture> Zigzag(Color a, Color b, int count);

}  // namespace texture

namespace mesh {

// Splits each triangle in [first, end) whose longest edge is over `maxEdge` into four, up to
// `levels` times, so a texture sampled per triangle shows finer where the triangles are large;
// the split triangles keep their colour. Returns the range's new end.
int Subdivide(Mesh& m, int first, int end, int levels, float maxEdge = 0);
// Paints triangles [first, end) with a material: each triangle's colour goes under the texel
// at its centre, wrapped round the mesh's Y axis (u: the angle round it, v: the height times
// `vPerMetre`), then takes the tint.
void Paint(Mesh& m, int first, int end, const Material& mat, float vPerMetre = 4);

}  // namespace mesh

}  // namespace engine
