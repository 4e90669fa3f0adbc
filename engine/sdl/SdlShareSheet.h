#pragma once
// The desktop share: SDL_image writes the JPEG, SDL's clipboard takes the text, the file
// manager opens the folder.
#include "engine/ShareSheet.h"

namespace engine {

class SdlShareSheet : public ShareSheet {
  public:
    bool WriteJpeg(const RgbaImage& img, const std::string& path, std::string& error) override;
    bool Share(const std::string& text, const std::string& filePath) override;
    void OpenFolder(const std::string& folder) override;
};

}  // namespace engine
