// libcrypto (OpenSSL) is loaded when the first digest or signature check needs it, not when the
// program starts: its load and the relocation of its symbols cost about as much as the rest of
// the libraries a start loads before main. md5.cpp and signature.cpp call OpenSSL as usual; each
// function they use is defined in crypto_library.cpp and forwards to the library's own.
#pragma once

#include "platform/system/library_on_demand.h"

namespace hm {

LibraryOnDemand& cryptoLibrary();

// Starts loading libcrypto on a thread of its own, at once, so that a digest the caller takes
// soon (the desktop start's one, of the module image for the record of verified modules) finds
// it loaded instead of waiting for it: the load runs beside the script runtime's start. Once per
// process; a digest taken before the load has ended waits for it.
void loadCryptoLibraryAhead();

}  // namespace hm
