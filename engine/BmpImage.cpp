/*
 * Converts pictures between RGBA pixels in memory and the bytes of a BMP file. EncodeBmp writes
 * one fixed layout, a 54-byte header and then 32-bit rows, while DecodeBmp accepts more: 24 or 32
 * bits, with rows in either order. Put and Get carry the header numbers, low byte first, and both
 * directions swap red and blue because the file stores blue first.
 */
#include "engine/BmpImage.h"

#include <cstdint>
#include <cstdlib>

namespace engine {

namespace {
constexpr int kMaxSide = 8192;
constexpr std::uint32_t kHeaderBytes = 14 + 40;

void Put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Does no bounds check, so the caller must know that at + bytes lies inside b. The unsigned char
// cast stops a byte such as 0xF0 from sign-extending over the higher bytes.
std::uint32_t Get(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}
}  // namespace

std::string EncodeBmp(const RgbaImage& img) {
    const std::uint32_t w = static_cast<std::uint32_t>(img.width);
    const std::uint32_t h = static_cast<std::uint32_t>(img.height);
    const std::uint32_t dataBytes = w * h * 4;
    std::string out;
    out.reserve(kHeaderBytes + dataBytes);
    out += "BM";
    Put(out, kHeaderBytes + dataBytes, 4);
    Put(out, 0, 4);
    Put(out, kHeaderBytes, 4);
    Put(out, 40, 4);
    Put(out, w, 4);
    Put(out, static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)), 4);  // top row first
    Put(out, 1, 2);
    Put(out, 32, 2);
    Put(out, 0, 4);  // BI_RGB
    Put(out, dataBytes, 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    // Rows of four-byte pixels already end on a four-byte boundary, so no padding is written
    // between them.
    for (std::size_t i = 0; i + 3 < img.pixels.size(); i += 4) {
        out.push_back(static_cast<char>(img.pixels[i + 2]));
        out.push_back(static_cast<char>(img.pixels[i + 1]));
        out.push_back(static_cast<char>(img.pixels[i]));
        out.push_back(static_cast<char>(img.pixels[i + 3]));
    }
    return out;
}

std::optional<RgbaImage> DecodeBmp(std::string_view b) {
    if (b.size() < kHeaderBytes || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    const std::uint32_t offset = Get(b, 10, 4);
    const std::uint32_t headerSize = Get(b, 14, 4);
    const std::int32_t w = static_cast<std::int32_t>(Get(b, 18, 4));
    const std::int32_t rawH = static_cast<std::int32_t>(Get(b, 22, 4));
    const std::uint32_t bits = Get(b, 28, 2);
    const std::uint32_t compression = Get(b, 30, 4);
    if (headerSize < 40 || (bits != 24 && bits != 32) || (compression != 0 && compression != 3))
        return std::nullopt;
    // Checked before abs and the size products: the most negative height never reaches abs, and
    // the pixel buffer stays at or below 8192 * 8192 * 4 bytes.
    if (w <= 0 || w > kMaxSide || rawH == 0 || rawH < -kMaxSide || rawH > kMaxSide)
        return std::nullopt;
    const bool topDown = rawH < 0;
    const int h = std::abs(rawH);
    const std::size_t bpp = bits / 8;
    // Rows in the file are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes,
    // stored as 16.
    const std::size_t stride = (static_cast<std::size_t>(w) * bpp + 3) / 4 * 4;
    // The offset is compared with the size first, because the unsigned subtraction after it would
    // wrap for a larger offset.
    if (offset < kHeaderBytes || offset > b.size() ||
        b.size() - offset < stride * static_cast<std::size_t>(h))
        return std::nullopt;
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // A positive height means the bottom row comes first: with h = 3, output row 0 reads file
        // row 2.
        const int srcRow = topDown ? y : h - 1 - y;
        const std::size_t row = offset + stride * static_cast<std::size_t>(srcRow);
        for (int x = 0; x < w; ++x) {
            const std::size_t s = row + static_cast<std::size_t>(x) * bpp;
            std::uint8_t* d = &img.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            d[0] = static_cast<std::uint8_t>(b[s + 2]);
            d[1] = static_cast<std::uint8_t>(b[s + 1]);
            d[2] = static_cast<std::uint8_t>(b[s]);
            // 24-bit pixels carry no alpha, so they become opaque.
            d[3] = bpp == 4 ? static_cast<std::uint8_t>(b[s + 3]) : 255;
        }
    }
    return img;
}

}  // namespace engine
