// Fuzz target: an HTTP answer's framing and coding as the transfers read them: the
// Content-Encoding and Content-Length header values, and a body fed to the decoder of each coding
// in pieces of varying size.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/transfer/body_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string problem;
    hm::BodyDecoder::codingOf(text, problem);
    std::string seen;
    hm::takeContentLength(seen, text);
    if (!seen.empty() && seen.find_first_not_of("0123456789") != std::string::npos) __builtin_trap();

    const auto coding = static_cast<hm::BodyDecoder::Coding>(data[0] % 3);
    hm::BodyDecoder decoder(coding);
    std::size_t produced = 0;
    auto out = [&](const char*, std::size_t n) {
        produced += n;
        return produced < (std::size_t{64} << 20);  // a bound, as the transfers have one
    };
    // Pieces of 1 to 16 bytes, or the whole body at once, by the first byte.
    const std::size_t piece = (data[0] / 3) % 17;
    bool fed = true;
    for (std::size_t at = 0; fed && at < text.size();) {
        const std::size_t n = piece == 0 ? text.size() : std::min(piece, text.size() - at);
        fed = decoder.feed(text.data() + at, n, out);
        at += n;
    }
    const bool whole = fed && decoder.finish();
    if (whole && !decoder.problem().empty()) __builtin_trap();
    if (coding == hm::BodyDecoder::Coding::Identity && produced != text.size()) __builtin_trap();
    return 0;
}
