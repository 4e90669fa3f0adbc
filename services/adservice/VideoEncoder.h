#pragma once
// Writes frames drawn by our code as an MPEG-4 video in an MP4 file (FFmpeg's libraries).
#include <functional>
#include <string>

#include "engine/render/RenderBackend.h"

namespace adservice {

struct VideoFormat {
    int width = 320, height = 180;  // even sizes
    int fps = 15;
    int frames = 75;
};

// Draws frame i (0-based) into `out`, already sized width × height.
using FrameDrawer = std::function<void(int i, engine::RgbaImage& out)>;

// Writes the video to `path` (through a temporary file renamed at the end, so a reader never sees
// half a file); false with a reason on failure.
bool EncodeMp4(const std::string& path, const VideoFormat& format, const FrameDrawer& draw,
               std::string* error);

}  // namespace adservice
