// The check of a module image before it reaches the script runtime. The runtime trusts the bytes
// it loads: a damaged heap index or blob can abort the whole client inside it. So every part the
// runtime reads is checked here first: the PE headers and sections, the CLI header, the metadata
// root and its streams, the heaps, every table row and every index in it, the signatures, and
// the method bodies with their instructions and exception clauses.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hm {

// Empty when the image may be handed to the runtime, else the first fault found, in words
// ("the TypeDef row 3 names a string outside the string heap").
std::string moduleImageFault(std::span<const std::uint8_t> image);

}  // namespace hm
