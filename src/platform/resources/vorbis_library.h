// libvorbisfile is loaded when the first sound clip is measured, not when the client starts: a
// start reaches its module without it (and the Vorbis and Ogg libraries it brings). The decoder
// calls it as usual; each function it uses is defined in vorbis_library.cpp and forwards to the
// library's own.
#pragma once

#include "platform/system/library_on_demand.h"

namespace hm {

// The decoder calls vorbisLibrary().load(error) first, so that a missing library fails that
// clip with the reason.
LibraryOnDemand& vorbisLibrary();

}  // namespace hm
