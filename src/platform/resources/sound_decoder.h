// The length of a sound clip in the Ogg Vorbis format, decoded with libvorbisfile from bytes in
// memory. No sound device is needed: the platform plays sounds as bookkeeping only.
#pragma once

#include <optional>
#include <string>

namespace hm {

// Seconds; none with the reason in `error` when the bytes are not a readable Ogg Vorbis stream.
std::optional<float> oggLength(const std::string& bytes, std::string& error);

}  // namespace hm
