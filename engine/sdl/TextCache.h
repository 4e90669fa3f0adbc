#pragma once
// Text rendering shared by both SDL-based renderers: fonts opened once per size and weight, each
// (text, size, weight, wrap width) rendered once by SDL_ttf and kept in a small LRU cache, and the
// placement of a text block inside its box. Internal to engine/sdl.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/render/RenderBackend.h"

namespace engine {

// Starts SDL_ttf once per process; false with a reason when it cannot.
inline bool StartTextRendering(std::string& error) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return false;
    }
    return true;
}

// Top-left corner of a w×h block aligned inside `box`, on whole pixels.
inline Vec2 AlignedTextOrigin(const RectF& box, float w, float h, TextAlign align) {
    const int a = static_cast<int>(align);
    const int col = a % 3, row = a / 3;
    float x = box.x, y = box.y;
    if (col == 1) x = box.x + (box.w - w) * 0.5f;
    if (col == 2) x = box.x + box.w - w;
    if (row == 1) y = box.y + (box.h - h) * 0.5f;
    if (row == 2) y = box.y + box.h - h;
    return {std::floor(x), std::floor(y)};
}

// `Entry` is made from the rendered white-on-transparent surface by the caller's `make`; it must
// be movable and release what it holds in its destructor.
template <class Entry>
class TextCache {
  public:
    static constexpr std::size_t kMaxTexts = 600;
    std::string fontPath;

    TextCache() = default;
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    ~TextCache() {
        Clear();
        for (auto& [k, f] : fonts_)
            if (f) TTF_CloseFont(f);
    }
    // Drops every rendered text (a renderer calls it before its textures' owner goes).
    void Clear() {
        texts_.clear();
        lru_.clear();
    }

    // The cached entry, rendering it first if needed; nullptr without a font or on failure.
    template <class Make>
    Entry* Get(std::string_view utf8, int px, bool bold, int wrap, Make&& make) {
        key_.clear();
        key_ += std::to_string(px);
        key_ += bold ? 'b' : 'r';
        key_ += std::to_string(wrap);
        key_ += ':';
        key_ += utf8;
        auto it = texts_.find(key_);
        if (it != texts_.end()) {
            lru_.splice(lru_.begin(), lru_, it->second.lru);
            return &it->second.entry;
        }
        TTF_Font* f = Font(px, bold);
        if (!f) return nullptr;
        std::string s(utf8);
        SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(
            f, s.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(std::max(wrap, 0)));
        if (!surf) return nullptr;
        Slot slot;
        const bool ok = make(surf, slot.entry);
        SDL_FreeSurface(surf);
        if (!ok) return nullptr;
        lru_.push_front(key_);
        slot.lru = lru_.begin();
        auto [pos, inserted] = texts_.emplace(key_, std::move(slot));
        while (texts_.size() > kMaxTexts) {
            texts_.erase(lru_.back());
            lru_.pop_back();
        }
        return &pos->second.entry;
    }

  private:
    struct Slot {
        Entry entry;
        std::list<std::string>::iterator lru;
    };

    TTF_Font* Font(int px, bool bold) {
        auto k = std::make_pair(px, bold);
        auto it = fonts_.find(k);
        if (it != fonts_.end()) return it->second;
        TTF_Font* f = fontPath.empty() ? nullptr : TTF_OpenFont(fontPath.c_str(), px);
        if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
        fonts_[k] = f;
        return f;
    }

    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::unordered_map<std::string, Slot> texts_;
    std::list<std::string> lru_;
    std::string key_;  // reused to look texts up without allocating
};

}  // namespace engine
