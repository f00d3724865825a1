#include "platform/render/text_painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/render/sdl_libraries.h"
#include "platform/system/log.h"

#ifndef HM_UI_FONT
#define HM_UI_FONT "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
#endif

namespace hm {

namespace {
constexpr std::uint64_t kKeepFrames = 120;
constexpr int kLargestPixels = 1024;
constexpr int kLargestPicture = 8192;  // pixels on a side

int pixelsOf(float size) { return std::clamp(static_cast<int>(std::lround(size)), TextPainter::kSmallestPixels, kLargestPixels); }

// Widths and heights with the UI font; a font that cannot be opened measures as the estimate.
// Widths are kept: the layout pass asks for the same texts every frame.
class FontMeasure : public TextMeasure {
public:
    explicit FontMeasure(TextPainter& p) : painter_(p) {}
    float width(std::string_view s, float size, bool bold, bool italic) const override {
        const int px = pixelsOf(size);
        std::string key = std::to_string(px * 4 + (bold ? 1 : 0) + (italic ? 2 : 0));
        key += ':';
        key += s;
        if (auto it = widths_.find(key); it != widths_.end()) return it->second;
        TTF_Font* f = painter_.font(px, bold, italic);
        if (!f) return estimate_.width(s, size, bold, italic);
        std::string text(s);
        int w = 0, h = 0;
        if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return estimate_.width(s, size, bold, italic);
        if (widths_.size() >= kKeptWidths) widths_.clear();  // a bound, not a policy: they come back
        widths_.emplace(std::move(key), static_cast<float>(w));
        return static_cast<float>(w);
    }
    float lineHeight(float size) const override {
        TTF_Font* f = painter_.font(pixelsOf(size), false, false);
        return f ? static_cast<float>(TTF_FontHeight(f)) : estimate_.lineHeight(size);
    }

private:
    static constexpr std::size_t kKeptWidths = 1 << 14;
    TextPainter& painter_;
    EstimatedTextMeasure estimate_;
    mutable std::unordered_map<std::string, float> widths_;
};

// Sets the line's glyphs (white, alpha as coverage) into the block at (x, y), keeping the more
// opaque of two overlapping pixels.
void setInto(SDL_Surface* block, SDL_Surface* line, int x, int y) {
    SDL_LockSurface(block);
    SDL_LockSurface(line);
    for (int ly = 0; ly < line->h; ++ly) {
        int by = y + ly;
        if (by < 0 || by >= block->h) continue;
        auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(line->pixels) + ly * line->pitch);
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(block->pixels) + by * block->pitch);
        for (int lx = 0; lx < line->w; ++lx) {
            int bx = x + lx;
            if (bx < 0 || bx >= block->w) continue;
            Uint32 a = src[lx] >> 24;
            if (a > (dst[bx] >> 24)) dst[bx] = (a << 24) | 0x00FFFFFFu;
        }
    }
    SDL_UnlockSurface(line);
    SDL_UnlockSurface(block);
}

// A line far wider than the picture (a long text that does not wrap) is cut to about the part
// that shows before it is rasterized, so that no line becomes a picture of gigabytes. x is where
// what is kept starts in the picture: where it sat in the whole aligned line.
std::string visiblePart(const std::string& line, float lineWidth, float w, float fx, float size, const TextMeasure& m,
                        const TextStyle& style, float& x) {
    x = (w - lineWidth) * fx;
    const float margin = 4 * size + 8;
    if (lineWidth <= w + 2 * margin || line.size() < 8) return line;
    std::vector<std::size_t> starts;  // where each code point begins
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) starts.push_back(i);
    const std::size_t n = starts.size();
    if (n < 2) return line;  // stray continuation bytes alone: nothing to cut between
    const double keep = std::min(1.0, static_cast<double>(w + 2 * margin) / lineWidth);
    std::size_t first = std::min(n - 1, static_cast<std::size_t>(static_cast<double>(n) * (1 - keep) * fx));
    std::size_t last = std::min(n, first + static_cast<std::size_t>(std::ceil(static_cast<double>(n) * keep)) + 1);
    std::size_t from = starts[first], to = last < n ? starts[last] : line.size();
    if (first > 0) x += m.width(std::string_view(line).substr(0, from), size, style.bold, style.italic);
    return line.substr(from, to - from);
}

}  // namespace

std::string defaultUiFont() { return HM_UI_FONT; }

TextPainter::~TextPainter() {
    for (auto& [key, e] : blocks_)
        if (e.block.texture) SDL_DestroyTexture(e.block.texture);
    for (auto& [px, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

TTF_Font* TextPainter::font(int pixels, bool bold, bool italic) {
    if (fontMissingReported_) return nullptr;
    int key = pixels * 4 + (bold ? 1 : 0) + (italic ? 2 : 0);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixels);
    if (!f) {
        fontMissingReported_ = true;
        Log::error("render: cannot open the UI font " + fontFile_ + ": " + sdlError() + "; texts are not drawn");
    }
    if (f) TTF_SetFontStyle(f, (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0));
    fonts_[key] = f;
    return f;
}

std::shared_ptr<const TextMeasure> TextPainter::measure() { return std::make_shared<FontMeasure>(*this); }

TextPainter::Block TextPainter::layout(const std::string& fullText, const TextStyle& style, Vec2 box, float ppu) {
    if (fullText.empty() || !(ppu > 0) || !(box.x > 0) || !(box.y > 0)) return {};
    std::string text = fullText.size() > kMaxLaidOutBytes ? fullText.substr(0, kMaxLaidOutBytes) : fullText;
    Vec2 boxPx{std::floor(box.x * ppu), std::floor(box.y * ppu)};
    if (boxPx.x < 1 || boxPx.y < 1 || boxPx.x > kLargestPicture || boxPx.y > kLargestPicture) return {};
    // Laid out in pixels: the sizes of the style scaled as the element appears.
    TextStyle px = style;
    px.fontSize = std::lround((style.fontSize > 0 ? style.fontSize : naturalFontSize(box.y)) * ppu);

    std::string key = std::to_string(static_cast<int>(px.fontSize)) + ':' + std::to_string(static_cast<int>(boxPx.x)) +
                      ':' + std::to_string(static_cast<int>(boxPx.y)) + ':' + std::to_string(static_cast<int>(style.horizontal)) + std::to_string(static_cast<int>(style.vertical)) +
                      std::to_string(style.wrap) + std::to_string(static_cast<int>(style.overflow)) + std::to_string(style.bold) +
                      std::to_string(style.italic) + ':' + std::to_string(style.lineSpacing) + ':' + text;
    if (auto it = blocks_.find(key); it != blocks_.end()) {
        it->second.lastUsed = frame_;
        return it->second.block;
    }
    Entry e;
    e.lastUsed = frame_;
    FontMeasure m(*this);
    TextBlock laid = layoutText(text, px, boxPx, m, kSmallestPixels);
    TTF_Font* f = laid.lines.empty() ? nullptr : font(pixelsOf(laid.fontSize), style.bold, style.italic);
    if (f) {
        // The picture holds only what can show: the box's part that the aligned lines cover (a
        // line or a block of lines larger than the box is cut here, as the box would cut it).
        const int w = std::max(1, std::min(static_cast<int>(boxPx.x), static_cast<int>(std::ceil(laid.width))));
        const int h = std::max(1, std::min(static_cast<int>(boxPx.y), static_cast<int>(std::ceil(laid.height))));
        SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (block) {
            std::memset(block->pixels, 0, static_cast<std::size_t>(block->pitch) * static_cast<std::size_t>(block->h));
            const float fx = static_cast<float>(style.horizontal) * 0.5f, fy = static_cast<float>(style.vertical) * 0.5f;
            for (std::size_t i = 0; i < laid.lines.size(); ++i) {
                const TextLine& l = laid.lines[i];
                const float top = (static_cast<float>(h) - laid.height) * fy + laid.lineStep * static_cast<float>(i);
                if (l.text.empty() || top >= static_cast<float>(h) || top + m.lineHeight(laid.fontSize) <= 0) continue;
                float x = 0;
                std::string visible = visiblePart(l.text, l.width, static_cast<float>(w), fx, laid.fontSize, m, style, x);
                SDL_Surface* s = TTF_RenderUTF8_Blended(f, visible.c_str(), SDL_Color{255, 255, 255, 255});
                if (!s) continue;
                SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
                if (argb) {
                    setInto(block, argb, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(top)));
                    if (argb != s) SDL_FreeSurface(argb);
                }
                SDL_FreeSurface(s);
            }
            e.block.texture = SDL_CreateTextureFromSurface(renderer_, block);
            e.block.width = w;
            e.block.height = h;
            e.block.fontPixels = laid.fontSize;
            SDL_FreeSurface(block);
            if (e.block.texture) SDL_SetTextureBlendMode(e.block.texture, SDL_BLENDMODE_BLEND);
        }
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
