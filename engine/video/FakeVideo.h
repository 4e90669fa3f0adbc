#pragma once
// A video backend for tests: a "video" is a text file "FAKEVIDEO <width> <height> <frames> <fps>";
// its frames are plain colours that change with each frame. Anything else fails to prepare, as
// a damaged file does on a device.
#include <memory>
#include <string>
#include <vector>

#include "engine/Video.h"

namespace engine {

class FakeVideoBackend : public VideoBackend {
  public:
    std::vector<std::string> prepared;  // every path asked for, in order
    std::unique_ptr<VideoPlayer> CreatePlayer() override;
    // The text of a fake video file.
    static std::string FileText(int width, int height, int frames, int fps);
};

}  // namespace engine
