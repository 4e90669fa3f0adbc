#pragma once
// A graphic that shows a picture (a screenshot cut-out, a localised picture) stretched over its
// rect; nothing is drawn while it has no picture.
#include <memory>

#include "engine/render/RenderBackend.h"
#include "engine/ui/Ui.h"

namespace engine {

class RawImage : public Graphic {
  public:
    std::shared_ptr<const RgbaImage> texture;
    RawImage() { raycastTarget = false; }
    void Draw(RenderBackend& r, const RectF& screen, float alpha, float scale) override;
};

}  // namespace engine
