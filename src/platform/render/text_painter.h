// Text in the UI font (one with the CJK glyphs of the launcher's messages): laid out as the
// text's style says (text_layout.h) with the font's own widths, each line rasterized white at the
// size it appears on screen and set into one picture per text, so that the element's colour (and
// an outline's or a shadow's) tints it; kept as textures while it is drawn.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/text_style.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace hm {

class TextPainter {
public:
    TextPainter(SDL_Renderer* renderer, std::string fontFile) : renderer_(renderer), fontFile_(std::move(fontFile)) {}
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    struct Block {
        SDL_Texture* texture = nullptr;  // null: nothing to draw
        int width = 0, height = 0;       // pixels; at most the box's (what does not fit is cut)
        float fontPixels = 0;            // the size the text ended up at
    };
    // The text laid out in a box of that size (screen units) as its style says, rasterized at
    // pixelsPerUnit.
    Block layout(const std::string& text, const TextStyle& style, Vec2 box, float pixelsPerUnit);
    // Forgets the texts that have not been drawn for a while.
    void endFrame();

    std::size_t cachedTexts() const { return blocks_.size(); }

    // The font's own measure, in pixels (for the layout pass's preferred sizes: set it with
    // setTextMeasure, in units of one pixel per screen unit). It opens fonts through this
    // painter, so it must not outlive it.
    std::shared_ptr<const TextMeasure> measure();

    static constexpr int kSmallestPixels = 6;

    TTF_Font* font(int pixels, bool bold, bool italic);

private:
    struct Entry {
        Block block;
        std::uint64_t lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    std::string fontFile_;
    bool fontMissingReported_ = false;
    std::map<int, TTF_Font*> fonts_;  // by pixels * 4 + style bits
    std::map<std::string, Entry> blocks_;
    std::uint64_t frame_ = 0;
};

// The UI font this build was configured with.
std::string defaultUiFont();

}  // namespace hm
