// Text in the UI font (one with the CJK glyphs of the launcher's messages): laid out to fit its
// element's rectangle (wrapped at its width, centred, made smaller until it fits its height),
// rasterized white at the size it appears on screen so that the element's colour tints it, and
// kept as textures while it is drawn.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/core/math.h"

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
        int width = 0, height = 0;       // pixels
    };
    // The text laid out in a box of that size (screen units), rasterized at pixelsPerUnit.
    Block layout(const std::string& text, Vec2 box, float pixelsPerUnit);
    // Forgets the texts that have not been drawn for a while.
    void endFrame();

    std::size_t cachedTexts() const { return blocks_.size(); }

    // The font size, in screen units, of text in a box of that height before it is fitted.
    static float naturalSize(float boxHeight);
    // Texts longer than this are cut for drawing (a runaway string would make a huge picture).
    static constexpr std::size_t kMaxDrawnBytes = 4096;

private:
    TTF_Font* font(int pixels);
    struct Entry {
        Block block;
        std::uint64_t lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    std::string fontFile_;
    bool fontMissingReported_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::string, Entry> blocks_;
    std::uint64_t frame_ = 0;
};

// The UI font this build was configured with.
std::string defaultUiFont();

}  // namespace hm
