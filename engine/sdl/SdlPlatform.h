#pragma once
// The desktop platform: SDL video and events, the window, and frame pacing. Headless runs use
// no window (or an off-screen surface when pictures are wanted).
#include <memory>
#include <string>

namespace engine {

class World;
class RenderBackend;

class SdlPlatform {
  public:
    struct Options {
        bool headless = false;
        bool offscreen = false;  // headless, but render into a surface (screenshots)
        int width = 1280;
        int height = 720;
        bool fullscreen = false;
        std::string title = "Zipfoot";
    };
    SdlPlatform();
    ~SdlPlatform();
    // Sets up video (dummy driver when headless), the window and the World's renderer.
    bool Init(const Options& o, World& world, std::string& error);
    // Moves the window's events into the World's input; false once the player closed it.
    bool PumpEvents(World& world);
    // Seconds since the last call; sleeps first to hold the World's target frame rate.
    double PaceFrame(World& world);
    RenderBackend* renderer() const { return renderer_; }
    bool hasWindow() const { return window_ != nullptr; }
    struct WindowState {
        int width = 0, height = 0;
        bool fullscreen = false;
    };
    WindowState windowState() const;
    // F11 and Alt+Enter switch between the window and the desktop-wide fullscreen.
    void ToggleFullscreen();

  private:
    void* window_ = nullptr;
    RenderBackend* renderer_ = nullptr;  // owned by the World
    unsigned long long lastCounter_ = 0;
    bool videoInit_ = false;
    bool padInit_ = false;
};

}  // namespace engine
