// libzip is loaded when the first zip file is read (a resource bundle, an entry of an app package
// file) or written, not when the client starts: a desktop start reaches its module without it,
// and with it would load libcrypto and libbz2 too. Code calls libzip as usual; each function it
// uses is defined in zip_library.cpp and forwards to the library's own.
#pragma once

#include "platform/system/library_on_demand.h"

namespace hm {

// Readers call zipLibrary().load(error) before their first libzip call, so that a missing
// library fails that read with the reason.
LibraryOnDemand& zipLibrary();

}  // namespace hm
