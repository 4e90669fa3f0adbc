/*
 * Draws shapes, text and pictures into a window through SDL_Renderer, and loads and saves image
 * files. MakeWindowRenderer builds the Impl that the drawing calls share; it owns the renderer, a
 * cache of text textures and the texture of the last picture. Blending is the renderer's resting
 * state: it is set at creation, and DrawTriangles puts it back after choosing modes of its own,
 * because FillRect relies on it. Off-screen rendering is handed to the software backend.
 */
#include "engine/sdl/SdlRenderBackend.h"

#include <cstring>

#include "engine/sdl/TextCache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <sys/stat.h>
#include <algorithm>

#include "engine/sdl/SoftwareRenderBackend.h"

namespace engine {

namespace {
// Rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128. The clamp keeps a colour outside 0 to
// 1 from wrapping round in the byte.
Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
SDL_Color ToSdl(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}
}  // namespace

// The order is the preference: the first path that exists wins. The file is not opened here, so
// existing is all that is tested.
std::string FindGameFont() {
    const char* candidates[] = {
        "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf",
        "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
        "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    struct stat st {};
    for (const char* c : candidates)
        if (stat(c, &st) == 0) return c;
    return {};
}

struct SdlRenderBackend::Impl {
    SDL_Window* window = nullptr;  // not owned
    SDL_Renderer* renderer = nullptr;
    // A white text texture, tinted when drawn.
    struct CachedText {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        CachedText() = default;
        // Takes the texture out of the source, so that only one of the two objects destroys it.
        CachedText(CachedText&& o) noexcept : tex(std::exchange(o.tex, nullptr)), w(o.w), h(o.h) {}
        CachedText& operator=(CachedText&&) = delete;
        ~CachedText() {
            if (tex) SDL_DestroyTexture(tex);
        }
    };
    TextCache<CachedText> texts;
    std::vector<SDL_Vertex> geometry;  // reused by every DrawTriangles

    // The last picture drawn, as a texture.
    SDL_Texture* picture = nullptr;
    // Address, size and revision together tell which picture the texture holds. The address is
    // only compared, not read through.
    const void* pictureSource = nullptr;
    int pictureW = 0, pictureH = 0;
    std::uint64_t pictureRevision = 0;
    // Textures must go before the renderer, because SDL_DestroyRenderer frees the textures still
    // belonging to it. The cache is cleared by hand, as its own destructor would run only after
    // this body.
    ~Impl() {
        texts.Clear();
        if (picture) SDL_DestroyTexture(picture);
        if (renderer) SDL_DestroyRenderer(renderer);
    }

    // The callback turns a freshly rendered surface into a texture and reports whether that
    // worked. The result can be null, which both callers check.
    CachedText* Text(std::string_view utf8, int px, bool bold, int wrap) {
        return texts.Get(utf8, px, bold, wrap, [this](SDL_Surface* surf, CachedText& ct) {
            ct.tex = SDL_CreateTextureFromSurface(renderer, surf);
            ct.w = surf->w;
            ct.h = surf->h;
            if (ct.tex) SDL_SetTextureBlendMode(ct.tex, SDL_BLENDMODE_BLEND);
            return ct.tex != nullptr;
        });
    }
};

SdlRenderBackend::SdlRenderBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlRenderBackend::~SdlRenderBackend() = default;

std::unique_ptr<RenderBackend> MakeOffscreenRenderer(int width, int height, std::string& error) {
    return MakeSoftwareRenderer(width, height, error);
}

// Falls back to SDL's software renderer when no accelerated one can be made. On failure the result
// is null, and the Impl frees what it already holds.
std::unique_ptr<SdlRenderBackend> MakeWindowRenderer(SDL_Window* window, std::string& error) {
    if (!StartTextRendering(error)) return nullptr;
    auto impl = std::make_unique<SdlRenderBackend::Impl>();
    impl->window = window;
    impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        error = std::string("renderer: ") + SDL_GetError();
        return nullptr;
    }
    impl->texts.fontPath = FindGameFont();
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    return std::make_unique<SdlRenderBackend>(std::move(impl));
}

// In renderer pixels, not window coordinates; drawing positions use the same units.
Vec2 SdlRenderBackend::OutputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Alpha is forced to 255 whatever c carries, and SDL_RenderClear ignores the clip.
void SdlRenderBackend::Clear(Color c) {
    SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawColor(impl_->renderer, s.r, s.g, s.b, 255);
    SDL_RenderClear(impl_->renderer);
}

void SdlRenderBackend::FillRect(const RectF& r, Color c) {
    SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawColor(impl_->renderer, s.r, s.g, s.b, s.a);
    SDL_FRect fr{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(impl_->renderer, &fr);
}

// With indices the whole list goes out in one call; without them every three vertices form a
// triangle and the list is cut into runs. Opacities O O T O make three calls: triangles 0 and 1,
// then 2, then 3. One or two vertices left over at the end are not drawn.
void SdlRenderBackend::DrawTriangles(const std::vector<Vertex2D>& vertices,
                                     const std::vector<int>& indices) {
    if (vertices.empty()) return;
    std::vector<SDL_Vertex>& v = impl_->geometry;
    // Keeps its capacity between calls, so a list no longer than an earlier one allocates nothing.
    v.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        v[i].position = {vertices[i].position.x, vertices[i].position.y};
        v[i].color = ToSdl(vertices[i].color);
        v[i].tex_coord = {vertices[i].uv.x, vertices[i].uv.y};
    }
    // Blending makes the software renderer compose every triangle through a scratch surface;
    // opaque triangles (most of the 3D scene) do not need it. Runs of opaque and of
    // translucent triangles go out in their painter's order, each with its own blend mode.
    auto draw = [&](const SDL_Vertex* first, int count, const int* idx, int nidx, bool opaque) {
        SDL_SetRenderDrawBlendMode(impl_->renderer,
                                   opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(impl_->renderer, nullptr, first, count, idx, nidx);
    };
    if (!indices.empty()) {
        // A single translucent vertex makes the whole indexed list blend, since drawing without
        // blending would ignore its alpha.
        bool opaque =
            std::all_of(v.begin(), v.end(), [](const SDL_Vertex& x) { return x.color.a == 255; });
        draw(v.data(), static_cast<int>(v.size()), indices.data(), static_cast<int>(indices.size()),
             opaque);
    } else {
        const std::size_t tris = v.size() / 3;
        std::size_t start = 0;
        auto triOpaque = [&](std::size_t t) {
            return v[3 * t].color.a == 255 && v[3 * t + 1].color.a == 255 &&
                   v[3 * t + 2].color.a == 255;
        };
        while (start < tris) {
            bool opaque = triOpaque(start);
            std::size_t end = start + 1;
            while (end < tris && triOpaque(end) == opaque) ++end;
            // A run is sent as a slice: triangles 2 to 4 start at vertex 6 and take 9 vertices.
            draw(v.data() + 3 * start, static_cast<int>(3 * (end - start)), nullptr, 0, opaque);
            start = end;
        }
    }
    // Without this a translucent FillRect after an opaque run would overwrite what lies beneath
    // it.
    SDL_SetRenderDrawBlendMode(impl_->renderer, SDL_BLENDMODE_BLEND);
}

// Measures by rendering through the text cache, with a wrap of 0 and a size of at least 1 pixel.
// Text that cannot be rendered measures 0 by 0.
Vec2 SdlRenderBackend::MeasureText(std::string_view utf8, float pixelSize, bool bold) {
    auto* t = impl_->Text(utf8, std::max(1, static_cast<int>(pixelSize + 0.5f)), bold, 0);
    return t ? Vec2{static_cast<float>(t->w), static_cast<float>(t->h)} : Vec2{};
}

void SdlRenderBackend::DrawText(std::string_view utf8, const RectF& box, float pixelSize, Color c,
                                TextAlign align, bool bold, float /*lineSpacing*/) {
    if (utf8.empty() || pixelSize < 1) return;
    int px = static_cast<int>(pixelSize + 0.5f);
    // The box width, cut to whole pixels, is the wrap width: 200.7 wraps at 200.
    auto* t = impl_->Text(utf8, px, bold, static_cast<int>(box.w));
    if (!t) return;
    const Vec2 at =
        AlignedTextOrigin(box, static_cast<float>(t->w), static_cast<float>(t->h), align);
    SDL_Color s = ToSdl(c);
    // The texture is white, so multiplying by the colour yields the colour, and one cached texture
    // serves any tint. The factors stay on the texture, so they are set at each draw.
    SDL_SetTextureColorMod(t->tex, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(t->tex, s.a);
    SDL_FRect dst{at.x, at.y, static_cast<float>(t->w), static_cast<float>(t->h)};
    SDL_RenderCopyF(impl_->renderer, t->tex, nullptr, &dst);
}

void SdlRenderBackend::SetClip(const RectF* clip) {
    if (!clip) {
        SDL_RenderSetClipRect(impl_->renderer, nullptr);
        return;
    }
    // Position and size are truncated separately: x = 10.6 and w = 20.9 clip from 10 to 30.
    SDL_Rect r{static_cast<int>(clip->x), static_cast<int>(clip->y), static_cast<int>(clip->w),
               static_cast<int>(clip->h)};
    SDL_RenderSetClipRect(impl_->renderer, &r);
}

void SdlRenderBackend::DrawImage(const RgbaImage& img, const RectF& dst, Color tint) {
    // A buffer shorter than width * height * 4 bytes would make SDL_UpdateTexture read past its
    // end.
    if (img.width <= 0 || img.height <= 0 ||
        img.pixels.size() < static_cast<std::size_t>(img.width) * img.height * 4)
        return;
    // A picture drawn again keeps its texture until a different one is drawn.
    Impl& m = *impl_;
    // Pixels changed in place keep their address and size, so whoever changes them must also
    // change the revision, or the old texture is drawn.
    if (!m.picture || m.pictureSource != img.pixels.data() || m.pictureW != img.width ||
        m.pictureH != img.height || m.pictureRevision != img.revision) {
        if (m.picture) SDL_DestroyTexture(m.picture);
        m.picture = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      img.width, img.height);
        // The picture pointer is null now, so the next call tries again whatever the other fields
        // say.
        if (!m.picture) return;
        SDL_UpdateTexture(m.picture, nullptr, img.pixels.data(), img.width * 4);
        SDL_SetTextureBlendMode(m.picture, SDL_BLENDMODE_BLEND);
        m.pictureSource = img.pixels.data();
        m.pictureW = img.width;
        m.pictureH = img.height;
        m.pictureRevision = img.revision;
    }
    SDL_Color s = ToSdl(tint);
    SDL_SetTextureColorMod(m.picture, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(m.picture, s.a);
    SDL_FRect d{dst.x, dst.y, dst.w, dst.h};
    SDL_RenderCopyF(m.renderer, m.picture, nullptr, &d);
}

void SdlRenderBackend::Present() {
    SDL_RenderPresent(impl_->renderer);
}

// Call it before Present, as SDL does not promise the back buffer's contents afterwards.
bool SdlRenderBackend::ReadPixels(RgbaImage& out) {
    Vec2 s = OutputSize();
    out.width = static_cast<int>(s.x);
    out.height = static_cast<int>(s.y);
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    return SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(),
                                out.width * 4) == 0;
}

namespace {
// Wraps the image's bytes without copying, so the image must outlive the surface; freeing the
// surface leaves the bytes alone. The const_cast is there because SDL takes a plain pointer.
SDL_Surface* SurfaceOf(const RgbaImage& img) {
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(img.pixels.data()),
                                              img.width, img.height, 32, img.width * 4,
                                              SDL_PIXELFORMAT_RGBA32);
}
}  // namespace

bool SavePng(const RgbaImage& img, const std::string& path) {
    SDL_Surface* s = SurfaceOf(img);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool LoadImageFile(const std::string& path, RgbaImage& out) {
    SDL_Surface* decoded = IMG_Load(path.c_str());
    if (!decoded) return false;
    // Whatever layout the file decodes to, the result is four bytes a pixel in RGBA order.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) return false;
    out.width = rgba->w;
    out.height = rgba->h;
    out.pixels.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // A surface's pitch may exceed width * 4, while the output has no padding, so rows are copied
    // one at a time.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * rgba->w * 4],
                    static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

bool SaveJpg(const RgbaImage& img, const std::string& path, int quality) {
    SDL_Surface* s = SurfaceOf(img);
    if (!s) return false;
    bool ok = IMG_SaveJPG(s, path.c_str(), quality) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace engine
