/*
 * Shares through SDL: pictures are checked and saved as JPEG, text goes to the clipboard and
 * folders open by file URL, with no state kept between calls.
 */
#include "engine/sdl/SdlShareSheet.h"

#include <SDL.h>

#include "engine/sdl/SdlRenderBackend.h"

namespace engine {

bool SdlShareSheet::WriteJpeg(const RgbaImage& img, const std::string& path, std::string& error) {
    // SaveJpg does not check the buffer's length, so a short one is refused here.
    if (img.width <= 0 || img.height <= 0 ||
        img.pixels.size() < static_cast<std::size_t>(img.width) * img.height * 4) {
        error = "empty picture";
        return false;
    }
    if (!SaveJpg(img, path)) {
        error = std::string("could not write ") + path + ": " + SDL_GetError();
        return false;
    }
    return true;
}

bool SdlShareSheet::Share(const std::string& text, const std::string& /*filePath*/) {
    // The clipboard needs SDL's video; without a window there is nothing to paste into.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

void SdlShareSheet::OpenFolder(const std::string& folder) {
    SDL_OpenURL(("file://" + folder).c_str());
}

}  // namespace engine
