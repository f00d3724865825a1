// Each zlib function the client calls, defined with the library's own declaration (a mismatch
// does not compile) and forwarding to the library's definition, looked up once.
#include "platform/transfer/zlib_library.h"

#include <zlib.h>

#define HM_ZLIB_FUNCTIONS(X)                                                                             \
    X(int, inflateInit2_, (z_streamp strm, int windowBits, const char* version, int stream_size),        \
      (strm, windowBits, version, stream_size))                                                          \
    X(int, inflate, (z_streamp strm, int flush), (strm, flush))                                          \
    X(int, inflateReset, (z_streamp strm), (strm))                                                       \
    X(int, inflateEnd, (z_streamp strm), (strm))

HM_LIBRARY_ON_DEMAND(zlibLibrary, "libz.so.1", HM_ZLIB_FUNCTIONS)
