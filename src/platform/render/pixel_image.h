// The pixels of a drawn frame in memory (8-bit RGBA, rows from the top) and writing them to a
// PNG file. Tests read frames through it; screenshots are written from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hm {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Rgba, Rgba) = default;
};

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // width * height, row by row

    Rgba at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Writes the image as a PNG file through a temporary file beside it, so that a kill leaves
// either the old file or the whole new one. Throws RenderError when it cannot.
void savePng(const PixelImage& image, const std::string& path);

}  // namespace hm
