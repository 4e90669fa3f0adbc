#pragma once
// The desktop video player: FFmpeg's libraries decode the file on the main thread as its frames
// fall due (the house and advert videos are small).
#include <memory>

#include "engine/Video.h"

namespace engine {

std::unique_ptr<VideoBackend> MakeFfmpegVideoBackend();

}  // namespace engine
