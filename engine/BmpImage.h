#pragma once
// Uncompressed 32-bit BMP pictures: the advert service writes its picture creatives in this form
// and the game reads them back, with no image library on either side.
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/RenderBackend.h"

namespace engine {

// A BMP file (BITMAPINFOHEADER, 32 bits, top row first) holding the picture.
std::string EncodeBmp(const RgbaImage& img);
// The picture of a 24- or 32-bit uncompressed BMP; none for anything else, a truncated file or
// sizes beyond 8192 pixels a side.
std::optional<RgbaImage> DecodeBmp(std::string_view bytes);

}  // namespace engine
