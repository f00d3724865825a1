#include "platform/render/text_painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/render/sdl_libraries.h"
#include "platform/system/log.h"

#ifndef HM_UI_FONT
#define HM_UI_FONT "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
#endif

namespace hm {

namespace {
constexpr std::uint64_t kKeepFrames = 120;
constexpr int kSmallestPixels = 6;
}  // namespace

std::string defaultUiFont() { return HM_UI_FONT; }

TextPainter::~TextPainter() {
    for (auto& [key, e] : blocks_)
        if (e.block.texture) SDL_DestroyTexture(e.block.texture);
    for (auto& [px, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

float TextPainter::naturalSize(float boxHeight) { return std::clamp(boxHeight * 0.55f, 10.0f, 32.0f); }

TTF_Font* TextPainter::font(int pixels) {
    if (fontMissingReported_) return nullptr;
    if (auto it = fonts_.find(pixels); it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixels);
    if (!f) {
        fontMissingReported_ = true;
        Log::error("render: cannot open the UI font " + fontFile_ + ": " + sdlError() + "; texts are not drawn");
    }
    if (f) TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
    fonts_[pixels] = f;
    return f;
}

TextPainter::Block TextPainter::layout(const std::string& fullText, Vec2 box, float ppu) {
    if (fullText.empty() || !(ppu > 0) || !(box.x > 0) || !(box.y > 0)) return {};
    std::string text = fullText.size() > kMaxDrawnBytes ? fullText.substr(0, kMaxDrawnBytes) : fullText;
    int wrap = static_cast<int>(std::floor(box.x * ppu));
    int boxHeight = static_cast<int>(std::floor(box.y * ppu));
    int pixels = std::max(kSmallestPixels, static_cast<int>(std::lround(naturalSize(box.y) * ppu)));
    if (wrap < 1 || boxHeight < 1) return {};

    std::string key = std::to_string(pixels) + ':' + std::to_string(wrap) + ':' + std::to_string(boxHeight) + ':' + text;
    if (auto it = blocks_.find(key); it != blocks_.end()) {
        it->second.lastUsed = frame_;
        return it->second.block;
    }
    SDL_Surface* s = nullptr;
    // Smaller steps until the wrapped text fits the box's height, or the smallest size is reached.
    for (int px = pixels;; px = std::max(kSmallestPixels, px * 9 / 10)) {
        TTF_Font* f = font(px);
        if (!f) break;
        if (s) SDL_FreeSurface(s);
        s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
        if (!s || s->h <= boxHeight || px == kSmallestPixels) break;
    }
    Entry e;
    e.lastUsed = frame_;
    if (s) {
        e.block.texture = SDL_CreateTextureFromSurface(renderer_, s);
        e.block.width = s->w;
        e.block.height = s->h;
        SDL_FreeSurface(s);
        if (e.block.texture) SDL_SetTextureBlendMode(e.block.texture, SDL_BLENDMODE_BLEND);
    }
    blocks_[key] = e;
    return e.block;
}

void TextPainter::endFrame() {
    ++frame_;
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            if (it->second.block.texture) SDL_DestroyTexture(it->second.block.texture);
            it = blocks_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace hm
