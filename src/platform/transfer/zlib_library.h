// zlib is loaded when the first compressed answer is decoded (a server that sends gzip or
// deflate), not when the client starts: a start reaches its module without it. body_coding.cpp
// calls zlib as usual; each function it uses is defined in zlib_library.cpp and forwards to the
// library's own.
#pragma once

#include "platform/system/library_on_demand.h"

namespace hm {

// The decoder calls zlibLibrary().load(error) before its first zlib call, so that a missing
// library fails that answer with the reason.
LibraryOnDemand& zlibLibrary();

}  // namespace hm
