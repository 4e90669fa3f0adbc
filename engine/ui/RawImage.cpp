/*
 * Draws the texture over its rect in color times tint, skipping a missing texture or near-zero
 * alpha.
 */
#include "engine/ui/RawImage.h"

namespace engine {

void RawImage::Draw(RenderBackend& r, const RectF& screen, float alpha, float /*scale*/) {
    if (!texture) return;
    Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha};
    if (c.a <= 0.001f) return;
    r.DrawImage(*texture, screen, c);
}

}  // namespace engine
