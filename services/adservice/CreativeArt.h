#pragma once
// Drawing for the house creatives: filled shapes and a blocky 5×7 letter set on an RGBA picture,
// so every advert picture and video frame is made by our own code.
#include <cstdint>
#include <string_view>

#include "engine/render/RenderBackend.h"

namespace adservice {

struct Rgb {
    std::uint8_t r, g, b;
};

engine::RgbaImage MakePicture(int width, int height, Rgb fill);
void FillRect(engine::RgbaImage& img, int x, int y, int w, int h, Rgb c);
void FillCircle(engine::RgbaImage& img, int cx, int cy, int radius, Rgb c);
// Upper-case letters, digits, space and ! - : . ; anything else draws as a space. `scale` is the
// size of one dot in pixels; the text's top-left corner is at (x, y).
void DrawText(engine::RgbaImage& img, std::string_view text, int x, int y, int scale, Rgb c);
int TextWidth(std::string_view text, int scale);
// The text centred on x.
void DrawTextCentred(engine::RgbaImage& img, std::string_view text, int cx, int y, int scale,
                     Rgb c);

}  // namespace adservice
