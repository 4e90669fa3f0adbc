#pragma once
// The SDL renderer: draws into a window. Off-screen pictures (screenshots, the share image,
// picture tests) come from the software backend instead. Text goes through SDL_ttf with a
// Japanese-capable font.
#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

struct SDL_Window;

namespace engine {

class SdlRenderBackend;

// An off-screen renderer of the given size: the CPU rasteriser of SoftwareRenderBackend.h, which
// needs no SDL video.
std::unique_ptr<RenderBackend> MakeOffscreenRenderer(int width, int height, std::string& error);
// A renderer for an existing window.
std::unique_ptr<SdlRenderBackend> MakeWindowRenderer(SDL_Window* window, std::string& error);

class SdlRenderBackend : public RenderBackend {
  public:
    struct Impl;
    explicit SdlRenderBackend(std::unique_ptr<Impl> impl);
    ~SdlRenderBackend() override;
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
    void Present() override;
    bool ReadPixels(RgbaImage& out) override;

  private:
    std::unique_ptr<Impl> impl_;
};

// The font the game draws with; empty when none of the known files exists.
std::string FindGameFont();
bool SavePng(const RgbaImage& img, const std::string& path);
bool SaveJpg(const RgbaImage& img, const std::string& path, int quality = 90);
// Decodes a PNG or JPEG file; false when it cannot be read.
bool LoadImageFile(const std::string& path, RgbaImage& out);

}  // namespace engine
