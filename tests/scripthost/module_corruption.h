// Damaged copies of a module image for the corruption test and the fuzz seeds: 1 to 8 bytes set
// to random values, chosen from the index alone.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace hm::test {

inline std::vector<std::uint8_t> corruptedImage(std::vector<std::uint8_t> image, std::uint64_t index) {
    std::mt19937_64 rng(index * 0x9E3779B97F4A7C15ull + 1);
    const int changes = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < changes && !image.empty(); ++k) image[rng() % image.size()] = static_cast<std::uint8_t>(rng());
    return image;
}

}  // namespace hm::test
