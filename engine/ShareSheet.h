#pragma once
// The platform's way to share a picture and a text. The desktop one writes the picture as a JPEG
// file, puts the text on the clipboard and can open the picture's folder; the null one writes
// nothing and says so.
#include <string>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

class ShareSheet {
  public:
    virtual ~ShareSheet() = default;
    // Encodes the picture as a JPEG file, replacing an old one; false with a reason on failure.
    virtual bool WriteJpeg(const RgbaImage& img, const std::string& path, std::string& error) = 0;
    // Hands the text (and the file) to the user; false when nothing could take the text.
    virtual bool Share(const std::string& text, const std::string& filePath) = 0;
    virtual void OpenFolder(const std::string& folder) = 0;
};

class NullShareSheet : public ShareSheet {
  public:
    std::vector<std::string> shared;  // texts handed over
    bool WriteJpeg(const RgbaImage&, const std::string&, std::string& error) override {
        error = "no picture encoder";
        return false;
    }
    bool Share(const std::string& text, const std::string&) override {
        shared.push_back(text);
        return false;
    }
    void OpenFolder(const std::string&) override {}
};

}  // namespace engine
