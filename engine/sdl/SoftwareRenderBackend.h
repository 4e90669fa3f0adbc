#pragma once
// Draws into its own RGBA buffer on the CPU: the off-screen renderer for screenshots, the share
// image and picture tests. SDL's software renderer pays for generality the game never uses
// (textures, a blend pass per triangle); this one fills flat or shaded spans directly. Text still
// comes from SDL_ttf, as coverage masks blended in with the colour asked for.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

namespace engine {

class SoftwareRenderBackend : public RenderBackend {
  public:
    // An empty font path draws no text and measures it as nothing.
    SoftwareRenderBackend(int width, int height, std::string fontPath);
    ~SoftwareRenderBackend() override;
    Vec2 OutputSize() const override;
    void Clear(Color c) override;
    void FillRect(const RectF& r, Color c) override;
    void DrawTriangles(const std::vector<Vertex2D>& vertices,
                       const std::vector<int>& indices) override;
    Vec2 MeasureText(std::string_view utf8, float pixelSize, bool bold) override;
    void DrawText(std::string_view utf8, const RectF& box, float pixelSize, Color c,
                  TextAlign align, bool bold, float lineSpacing) override;
    void SetClip(const RectF* clip) override;
    void DrawImage(const RgbaImage& img, const RectF& dst, Color tint) override;
    void Present() override {}
    bool ReadPixels(RgbaImage& out) override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// A software renderer of the given size with the game's font; null (and `error` set) when
// SDL_ttf cannot start.
std::unique_ptr<SoftwareRenderBackend> MakeSoftwareRenderer(int width, int height,
                                                            std::string& error);

}  // namespace engine
