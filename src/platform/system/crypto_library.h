// libcrypto (OpenSSL) is loaded when the first digest or signature check needs it, not when the
// program starts: its load and the relocation of its symbols cost about as much as the rest of
// the libraries a start loads before main. md5.cpp and signature.cpp call OpenSSL as usual; each
// function they use is defined in crypto_library.cpp and forwards to the library's own.
#pragma once

#include "platform/system/library_on_demand.h"

namespace hm {

// A desktop start loads it only for a module image of a megabyte or more (its digest, for the
// record of verified modules); a run that starts no module never loads it. Loading it ahead
// on a thread of its own beside the runtime's start was measured slower: the two loads wait for
// each other's hold of the dynamic loader.
LibraryOnDemand& cryptoLibrary();

}  // namespace hm
