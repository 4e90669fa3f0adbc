/*
 * Draws the house adverts and keeps them in memory as named byte strings with a content type.
 * Pictures are drawn and encoded directly; videos go through a file in the folder, which is
 * encoded frame by frame if it cannot be read and then read back. CreativeName gives the names
 * under which the adverts are stored and later looked up, so it and MakeCreatives have to change
 * together.
 */
#include "services/adservice/Creatives.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/BmpImage.h"
#include "services/adservice/CreativeArt.h"
#include "services/adservice/VideoEncoder.h"

namespace fs = std::filesystem;

namespace adservice {

namespace {
constexpr int kFps = 15;
constexpr Rgb kInk{34, 38, 56};
constexpr Rgb kPaper{255, 255, 255};
constexpr Rgb kOrange{245, 107, 33};
constexpr Rgb kYellow{255, 235, 4};

Rgb NetworkColour(int network) {
    switch (network) {
        case 6:
            return {58, 130, 220};
        case 7:
            return {60, 170, 90};
        default:
            return {150, 80, 200};
    }
}

// A runner in mid-stride, drawn with circles and bars; `phase` swings the legs.
void DrawRunner(engine::RgbaImage& img, int x, int y, int size, double phase, Rgb c) {
    // y lies at the hips, not the feet: the head is centred 2 sizes above it and the legs end half
    // a size below. With y 146 and size 8 the feet reach 150.
    FillCircle(img, x, y - size * 2, size / 2, c);
    FillRect(img, x - size / 4, y - size * 3 / 2, size / 2, size, c);
    // The legs move by the same amount in opposite directions. Size 30 and phase 0.4 give 7
    // pixels.
    const int swing = static_cast<int>(std::sin(phase) * size * 0.6);
    FillRect(img, x - size / 4 + swing, y - size / 2, size / 4, size, c);
    FillRect(img, x - swing, y - size / 2, size / 4, size, c);
}

engine::RgbaImage Banner(int network) {
    engine::RgbaImage img = MakePicture(640, 100, NetworkColour(network));
    // The dashes start left of the picture and the last, at 620, runs past 640, so this needs
    // FillRect to clip.
    for (int x = -100; x < 640; x += 60) FillRect(img, x, 80, 30, 20, kYellow);
    DrawRunner(img, 60, 78, 22, 0.8, kPaper);
    DrawText(img, "ZIPFOOT", 110, 18, 6, kPaper);
    DrawText(img, "RUN THE 100 M!", 110, 66, 2, kInk);
    // Right-aligned, so the network's number stays inside the strip whatever its width.
    const std::string net = "NET " + std::to_string(network);
    DrawText(img, net, 640 - 16 - TextWidth(net, 3), 40, 3, kInk);
    return img;
}

engine::RgbaImage FullScreen(int network, const std::string& line) {
    engine::RgbaImage img = MakePicture(640, 360, NetworkColour(network));
    FillRect(img, 0, 250, 640, 110, {204, 82, 61});
    for (int lane = 0; lane < 4; ++lane) FillRect(img, 0, 270 + lane * 22, 640, 3, kPaper);
    DrawRunner(img, 170, 300, 30, 0.4, kYellow);
    DrawRunner(img, 420, 300, 30, 2.0, kPaper);
    DrawTextCentred(img, "ZIPFOOT", 320, 40, 10, kPaper);
    DrawTextCentred(img, line, 320, 130, 4, kInk);
    DrawTextCentred(img, "NET " + std::to_string(network), 320, 190, 3, kPaper);
    return img;
}

// The rewarded video: the seconds left count down in big figures over a filling bar.
void RewardFrame(int network, int frames, int i, engine::RgbaImage& out) {
    const Rgb bg = NetworkColour(network);
    FillRect(out, 0, 0, out.width, out.height, bg);
    // Rounded up, so the figure ends on 1 and never shows 0. With 75 frames, frames 0 to 14 show
    // 5, frame 15 shows 4 and frame 74 shows 1.
    const int left = static_cast<int>(std::ceil(static_cast<double>(frames - i) / kFps));
    DrawTextCentred(out, "WATCH TO WIN COINS", 160, 12, 2, kPaper);
    DrawTextCentred(out, std::to_string(left), 160, 48, 12, kYellow);
    FillRect(out, 20, 150, 280, 14, kInk);
    // i + 1 makes the last frame fill all 280 pixels. The product comes before the division, as i
    // / frames alone would be 0 in integers.
    FillRect(out, 20, 150, 280 * (i + 1) / frames, 14, kOrange);
    DrawRunner(out, 20 + 280 * (i + 1) / frames, 146, 8, i * 0.9, kPaper);
    DrawText(out, "NET " + std::to_string(network), 4, 170, 1, kPaper);
}

// The house video: a runner crossing the screen under the game's name, looping cleanly.
void HouseFrame(int frames, int i, engine::RgbaImage& out) {
    FillRect(out, 0, 0, out.width, out.height, {92, 173, 242});
    FillRect(out, 0, 120, out.width, 60, {204, 82, 61});
    FillRect(out, 0, 140, out.width, 2, kPaper);
    FillRect(out, 0, 160, out.width, 2, kPaper);
    // Runs from 20 pixels left of the frame to nearly 20 right of it, so the jump back to the
    // start happens out of sight. In a 320 wide frame, 45 frames move the runner 8 pixels each.
    const int x = -20 + (out.width + 40) * i / frames;
    DrawRunner(out, x, 150, 14, i * 0.8, kYellow);
    DrawTextCentred(out, "ZIPFOOT 2", 160, 20, 5, kPaper);
    DrawTextCentred(out, "COMING SOON", 160, 70, 2, kInk);
}

bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    // An empty file counts as unreadable, so Video encodes it again.
    return !out.empty();
}

bool Video(const fs::path& folder, const std::string& name, int frames, const FrameDrawer& draw,
           std::map<std::string, Creative>& out, std::string* error) {
    const fs::path file = folder / name;
    Creative c;
    c.contentType = "video/mp4";
    c.seconds = static_cast<double>(frames) / kFps;
    // A file that can be read is used as it is, so a change to the drawing code shows only once
    // the old file is gone or its name changes.
    if (!ReadFile(file, c.bytes)) {
        VideoFormat format;
        format.fps = kFps;
        format.frames = frames;
        if (!EncodeMp4(file.string(), format, draw, error)) return false;
        if (!ReadFile(file, c.bytes)) {
            if (error) *error = file.string() + ": cannot read back";
            return false;
        }
    }
    out[name] = std::move(c);
    return true;
}

void Picture(const std::string& name, const engine::RgbaImage& img,
             std::map<std::string, Creative>& out) {
    out[name] = Creative{engine::EncodeBmp(img), "image/bmp", 0};
}
}  // namespace

// The name is both the key in the creatives map and the last part of the media path, so it has to
// keep to the characters PlainName accepts.
std::string CreativeName(int network, const std::string& kind) {
    const std::string n = std::to_string(network);
    if (kind == "banner" && (network == 6 || network == 7)) return "banner-" + n + ".bmp";
    if (kind == "interstitial" && (network == 6 || network == 7 || network == 9))
        return "interstitial-" + n + ".bmp";
    if (kind == "rewarded" && (network == 6 || network == 7 || network == 9))
        return "rewarded-" + n + ".mp4";
    if (kind == "appopen" && network == 6) return "appopen-6.bmp";
    return {};
}

bool MakeCreatives(const std::string& folder, int rewardSeconds,
                   std::map<std::string, Creative>& out, std::string* error) {
    std::error_code ec;
    // A folder that already exists is no error here.
    fs::create_directories(folder, ec);
    if (ec) {
        if (error) *error = folder + ": " + ec.message();
        return false;
    }
    for (int net : {6, 7}) Picture(CreativeName(net, "banner"), Banner(net), out);
    for (int net : {6, 7, 9})
        Picture(CreativeName(net, "interstitial"), FullScreen(net, "TAP LEFT. TAP RIGHT. WIN."),
                out);
    Picture(CreativeName(6, "appopen"), FullScreen(6, "WELCOME BACK, RUNNER!"), out);
    // 5 seconds make 75 frames.
    const int rewardFrames = rewardSeconds * kFps;
    for (int net : {6, 7, 9}) {
        // The length is part of the name, so a changed setting never reuses an older file.
        const std::string file =
            "rewarded-" + std::to_string(net) + "-" + std::to_string(rewardSeconds) + "s.mp4";
        if (!Video(
                folder, file, rewardFrames,
                [net, rewardFrames](int i, engine::RgbaImage& img) {
                    RewardFrame(net, rewardFrames, i, img);
                },
                out, error))
            return false;
        // Video stores the entry under its file name, such as "rewarded-6-5s.mp4"; it is served as
        // "rewarded-6.mp4", so the entry is copied there before the long name is dropped.
        out[CreativeName(net, "rewarded")] = out[file];
        out.erase(file);
    }
    constexpr int kHouseFrames = 3 * kFps;
    // CreativeName never returns this name, so Fill does not hand the video out; it is fetched by
    // name through the creative route.
    if (!Video(
            folder, "house-1.mp4", kHouseFrames,
            [](int i, engine::RgbaImage& img) { HouseFrame(kHouseFrames, i, img); }, out, error))
        return false;
    return true;
}

}  // namespace adservice
