// Runs a fuzz target over every seed file of a folder and over a fixed, repeatable set of
// mutations of them (bit flips, byte changes, cuts, insertions, splices), so that the suite
// exercises each parser with broken input on every run without needing a fuzzing compiler.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target this program is linked with, so one main can serve different targets.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies one seed and makes one to eight random edits, each on the result of the one before. The
// list must hold at least one seed, since it is indexed straight away; the seed itself may be
// empty, and then only the inserting edits can change it.
Bytes mutate(const std::vector<Bytes>& seeds, std::mt19937& rng) {
    // Draws from 0 to n - 1. For 0 it returns 0 without a draw, as n - 1 would wrap round to the
    // largest size.
    auto pick = [&](std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0; };
    Bytes b = seeds[pick(seeds.size())];
    int edits = 1 + static_cast<int>(pick(8));
    static const char* tokens[] = {"{", "}", "[", "]", "\"", ":", ",", "null", "true", "-1", "1e999",
                                   "\"name\"", "\"children\"", "\"components\"", "\"type\"", "\\u0000"};
    for (int e = 0; e < edits; ++e) {
        switch (pick(6)) {
            case 0:
                if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
                break;
            case 1:
                if (!b.empty()) b[pick(b.size())] = static_cast<std::uint8_t>(pick(256));
                break;
            case 2:
                // Keeps 0 to size - 1 bytes, so a cut always shortens: ten bytes become nine at
                // most, or none.
                if (!b.empty()) b.resize(pick(b.size()));
                break;
            case 3: {
                std::string t = tokens[pick(std::size(tokens))];
                // The extra position lets the token land after the last byte, and gives an empty
                // input a place to take it.
                b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), t.begin(), t.end());
                break;
            }
            case 4:
                if (!b.empty()) b.erase(b.begin() + static_cast<long>(pick(b.size())));
                break;
            case 5: {
                // The tail is read from the seed list, not from b, so growing b cannot invalidate
                // the range being copied.
                const Bytes& other = seeds[pick(seeds.size())];
                if (!other.empty()) {
                    std::size_t from = pick(other.size());
                    b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), other.begin() + static_cast<long>(from),
                             other.end());
                }
                break;
            }
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seed folder> [mutations]\n", argv[0]);
        return 2;
    }
    std::vector<Bytes> seeds;
    for (auto& entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // An empty folder still gives mutate one empty seed to start from.
    if (seeds.empty()) seeds.push_back({});
    const int mutations = argc > 2 ? std::stoi(argv[2]) : 5000;
    for (auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
    std::mt19937 rng(20261223);
    for (int i = 0; i < mutations; ++i) {
        Bytes b = mutate(seeds, rng);
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
    std::printf("%zu seeds and %d mutations ran cleanly\n", seeds.size(), mutations);
    return 0;
}
