#pragma once
// What the engine draws with: filled rectangles, triangle lists, text and read-back. The SDL
// backend draws into a window or an off-screen surface; tests run without one.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct Vertex2D {
    Vec2 position;  // pixels
    Color color;
    Vec2 uv{};
};

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA, row-major, top row first
    // Counts changes made in place (a video's frames), so a cached texture knows it is stale.
    std::uint64_t revision = 0;
};

class RenderBackend {
  public:
    RenderBackend() : serial_(NextSerial()) {}
    virtual ~RenderBackend() = default;
    // Different for every backend made in this run, so text measured with one is not mistaken
    // for text measured with another.
    std::uint64_t serial() const { return serial_; }
    virtual Vec2 OutputSize() const = 0;
    virtual void Clear(Color c) = 0;
    virtual void FillRect(const RectF& r, Color c) = 0;
    virtual void DrawTriangles(const std::vector<Vertex2D>& vertices,
                               const std::vector<int>& indices) = 0;
    // Width and height in pixels of the text laid out in lines (no wrapping).
    virtual Vec2 MeasureText(std::string_view utf8, float pixelSize, bool bold) = 0;
    // Draws text inside `box`, wrapped at its width, aligned as asked.
    virtual void DrawText(std::string_view utf8, const RectF& box, float pixelSize, Color c,
                          TextAlign align, bool bold, float lineSpacing) = 0;
    virtual void SetClip(const RectF* clip) = 0;
    // Draws a picture stretched over `dst`, tinted by `tint` (its alpha included).
    virtual void DrawImage(const RgbaImage& /*img*/, const RectF& /*dst*/, Color /*tint*/) {}
    virtual void Present() = 0;
    virtual bool ReadPixels(RgbaImage& out) = 0;

  private:
    static std::uint64_t NextSerial() {
        static std::atomic<std::uint64_t> next{0};
        return ++next;
    }
    std::uint64_t serial_;
};

// A backend that draws nothing (headless runs that still want the render pass to run).
class NullRenderBackend : public RenderBackend {
  public:
    explicit NullRenderBackend(Vec2 size = {1280, 720}) : size_(size) {}
    Vec2 OutputSize() const override { return size_; }
    void Clear(Color) override {}
    void FillRect(const RectF&, Color) override {}
    void DrawTriangles(const std::vector<Vertex2D>&, const std::vector<int>&) override {}
    Vec2 MeasureText(std::string_view utf8, float px, bool) override {
        return {static_cast<float>(utf8.size()) * px * 0.5f, px};
    }
    void DrawText(std::string_view, const RectF&, float, Color, TextAlign, bool, float) override {}
    void SetClip(const RectF*) override {}
    void Present() override {}
    bool ReadPixels(RgbaImage&) override { return false; }

  private:
    Vec2 size_;
};

}  // namespace engine
