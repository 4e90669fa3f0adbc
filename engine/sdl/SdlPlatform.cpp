/*
 * Connects SDL's window, events and clock to a World. Init brings up video, gives the World a
 * renderer and keeps a plain pointer to it; PumpEvents then turns SDL events into the World's
 * input, and PaceFrame waits out each frame on the performance counter. The window pointer and the
 * two init flags record how far Init got, and the other methods and the destructor go by them. A
 * headless run without pictures sets none of them, so it pumps nothing and is only paced.
 */
#include "engine/sdl/SdlPlatform.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/Device.h"
#include "engine/World.h"
#include "engine/sdl/SdlRenderBackend.h"

namespace engine {

SdlPlatform::SdlPlatform() = default;

// With no window the defaults come back: 0 by 0, not fullscreen. The size is in window
// coordinates, which can differ from the pixels the renderer reports.
SdlPlatform::WindowState SdlPlatform::windowState() const {
    WindowState s;
    if (!window_) return s;
    auto* w = static_cast<SDL_Window*>(window_);
    SDL_GetWindowSize(w, &s.width, &s.height);
    // The desktop flag includes SDL's plain fullscreen bit, so a nonzero result covers either kind
    // of fullscreen.
    s.fullscreen = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    return s;
}

void SdlPlatform::ToggleFullscreen() {
    if (!window_) return;
    auto* w = static_cast<SDL_Window*>(window_);
    const bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Undoes just the steps Init completed, with video last because the window depends on it. The
// renderer belongs to the World and is not released here.
SdlPlatform::~SdlPlatform() {
    if (padInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// On failure, whatever had already started stays recorded in the members for the destructor to
// release. Pads that fail to start are not an error.
bool SdlPlatform::Init(const Options& o, World& world, std::string& error) {
    if (o.headless) {
        if (!o.offscreen) return true;  // nothing to draw at all
        // Must come before the video subsystem starts, since SDL picks its driver there; the dummy
        // driver needs no display.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("video: ") + SDL_GetError();
        return false;
    }
    videoInit_ = true;
    std::unique_ptr<RenderBackend> r;
    if (o.headless) {
        r = MakeOffscreenRenderer(o.width, o.height, error);
    } else {
        SDL_Window* w =
            SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             o.width, o.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!w) {
            error = std::string("window: ") + SDL_GetError();
            return false;
        }
        // Stored before the renderer is made, so the destructor still destroys the window if that
        // fails.
        window_ = w;
        if (o.fullscreen) SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        r = MakeWindowRenderer(w, error);
        // Pads plugged in now or later arrive as device-added events.
        padInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    if (!r) return false;
    // Taken before the move hands ownership to the World; the pointer is good only while the World
    // keeps this renderer.
    renderer_ = r.get();
    world.SetRenderer(std::move(r));
    // Starts the clock, so the first PaceFrame measures from here and not from the counter's zero.
    lastCounter_ = SDL_GetPerformanceCounter();
    return true;
}

namespace {
// Goes by scancode, the key's physical place, so the W, A, S, D block stays put whatever the
// keyboard layout. For an unlisted key k is left unset, so test the result before reading it.
bool MapKey(SDL_Scancode sc, Key& k) {
    switch (sc) {
        case SDL_SCANCODE_A:
            k = Key::A;
            return true;
        case SDL_SCANCODE_D:
            k = Key::D;
            return true;
        case SDL_SCANCODE_W:
            k = Key::W;
            return true;
        case SDL_SCANCODE_S:
            k = Key::S;
            return true;
        case SDL_SCANCODE_SPACE:
            k = Key::Space;
            return true;
        case SDL_SCANCODE_RETURN:
            k = Key::Return;
            return true;
        case SDL_SCANCODE_ESCAPE:
            k = Key::Escape;
            return true;
        case SDL_SCANCODE_BACKSPACE:
            k = Key::Backspace;
            return true;
        case SDL_SCANCODE_LEFT:
            k = Key::Left;
            return true;
        case SDL_SCANCODE_RIGHT:
            k = Key::Right;
            return true;
        case SDL_SCANCODE_UP:
            k = Key::Up;
            return true;
        case SDL_SCANCODE_DOWN:
            k = Key::Down;
            return true;
        case SDL_SCANCODE_TAB:
            k = Key::Tab;
            return true;
        case SDL_SCANCODE_P:
            k = Key::P;
            return true;
        case SDL_SCANCODE_F11:
            k = Key::F11;
            return true;
        default:
            return false;
    }
}
// A pad's buttons as the keys a keyboard player uses: shoulders and the side face buttons tap
// left and right, the bottom one presses the focused button, Start pauses, Back backs out, the
// D-pad moves the focus.
bool MapPadButton(Uint8 b, Key& k) {
    // SDL names the face buttons by place: A is the bottom one, X the left, B the right. An
    // unlisted button leaves k unset.
    switch (b) {
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_X:
            k = Key::A;
            return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        case SDL_CONTROLLER_BUTTON_B:
            k = Key::D;
            return true;
        case SDL_CONTROLLER_BUTTON_A:
            k = Key::Return;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            k = Key::P;
            return true;
        case SDL_CONTROLLER_BUTTON_BACK:
            k = Key::Escape;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            k = Key::Up;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            k = Key::Down;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            k = Key::Left;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            k = Key::Right;
            return true;
        default:
            return false;
    }
}
}  // namespace

// Empties the whole SDL queue in one call. A quit event does not end the loop, so input that
// arrived behind it is still delivered; it only changes the result.
bool SdlPlatform::PumpEvents(World& world) {
    if (!videoInit_) return true;
    Input& in = world.input();
    SDL_Event e;
    bool open = true;
    // Read once per call, so the pointer positions and the screen size set at the end agree even
    // if a resize is among the events.
    Vec2 out = renderer_ ? renderer_->OutputSize() : Vec2{1280, 720};
    // Window coordinates may differ from renderer pixels on high-density screens.
    int ww = 1, wh = 1;
    if (window_) SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
    // Renderer pixels per window unit: a window 1280 wide with 2560 pixels gives sx = 2, so a
    // click at 100 is queued at 200.
    float sx = out.x / static_cast<float>(ww), sy = out.y / static_cast<float>(wh);
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_KEYDOWN:
                // Auto-repeat is dropped: a held key queues one key-down.
                if (!e.key.repeat) {
                    Key k;
                    // The fullscreen keys are caught before MapKey, so they queue no key-down,
                    // though their key-ups still pass through below. Return without Alt stays an
                    // ordinary key.
                    const bool altEnter = e.key.keysym.scancode == SDL_SCANCODE_RETURN &&
                                          (e.key.keysym.mod & KMOD_ALT) != 0;
                    if (altEnter || e.key.keysym.scancode == SDL_SCANCODE_F11)
                        ToggleFullscreen();
                    else if (MapKey(e.key.keysym.scancode, k))
                        in.QueueKeyDown(k);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // Here `which` is a device index, while the removed event below carries an
                // instance id. The handle is not kept, as SDL finds it again from that id. Without
                // opening the pad, no button events would come.
                if (SDL_IsGameController(e.cdevice.which)) SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which))
                    SDL_GameControllerClose(pad);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                Key k;
                if (MapPadButton(e.cbutton.button, k)) {
                    if (e.type == SDL_CONTROLLERBUTTONDOWN)
                        in.QueueKeyDown(k);
                    else
                        in.QueueKeyUp(k);
                }
                break;
            }
            case SDL_KEYUP: {
                Key k;
                if (MapKey(e.key.keysym.scancode, k)) in.QueueKeyUp(k);
                break;
            }
            case SDL_TEXTINPUT:
                in.QueueText(e.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL also makes mouse events out of touches. The finger events below report those
                // already, so a tap would count twice.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                in.QueuePointer({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Type::Down
                                                               : PointerEvent::Type::Up,
                                 {e.button.x * sx, e.button.y * sy},
                                 0});
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                in.QueuePointer({PointerEvent::Type::Move, {e.motion.x * sx, e.motion.y * sy}, 0});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
                // Finger positions run from 0 to 1, so 0.5 on 1280 pixels is 640. Adding 1 keeps
                // fingers apart from the mouse, which is pointer 0: finger 2003 becomes 3 + 1 = 4.
                in.QueuePointer(
                    {e.type == SDL_FINGERDOWN ? PointerEvent::Type::Down : PointerEvent::Type::Up,
                     {e.tfinger.x * out.x, e.tfinger.y * out.y},
                     static_cast<int>(e.tfinger.fingerId % 1000) + 1});
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) world.SetApplicationPause(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    world.SetApplicationPause(false);
                break;
            default:
                break;
        }
    }
    if (auto* d = dynamic_cast<DesktopDeviceInfo*>(&world.device())) d->SetScreenSize(out);
    return open;
}

// Returns the full time since the previous call ended, work and waiting together. At 60 frames a
// second the target is 16.67 ms: after 10 ms of work it waits about 6.67, while a 25 ms frame
// returns 0.025 at once. A rate of zero or below counts as 60.
double SdlPlatform::PaceFrame(World& world) {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const int fps = world.targetFrameRate() > 0 ? world.targetFrameRate() : 60;
    const double target = 1.0 / fps;
    // Init leaves the counter at zero when there is no video; without this the first result would
    // span the counter's whole past.
    if (!videoInit_ && lastCounter_ == 0) lastCounter_ = SDL_GetPerformanceCounter();
    double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - lastCounter_) / freq;
    if (elapsed < target) {
        // The sleep is cut to whole milliseconds and the loop below spins through the rest: of
        // 6.67 ms, 6 are slept.
        SDL_Delay(static_cast<Uint32>((target - elapsed) * 1000.0));
        while ((static_cast<double>(SDL_GetPerformanceCounter() - lastCounter_) / freq) < target) {
        }
    }
    // One reading both ends this frame and starts the next, so no time is lost between calls.
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - lastCounter_) / freq;
    lastCounter_ = now;
    return dt;
}

}  // namespace engine
