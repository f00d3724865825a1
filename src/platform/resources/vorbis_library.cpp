// Each libvorbisfile function the sound decoder calls, defined with the library's own declaration
// (a mismatch does not compile) and forwarding to the library's definition, looked up once.
#include "platform/resources/vorbis_library.h"

#include <vorbis/vorbisfile.h>

#define HM_VORBIS_FUNCTIONS(X)                                                                              \
    X(int, ov_clear, (OggVorbis_File * vf), (vf))                                                           \
    X(int, ov_open_callbacks, (void* datasource, OggVorbis_File* vf, const char* initial, long ibytes,     \
                                ov_callbacks callbacks),                                                    \
      (datasource, vf, initial, ibytes, callbacks))                                                        \
    X(double, ov_time_total, (OggVorbis_File * vf, int i), (vf, i))

HM_LIBRARY_ON_DEMAND(vorbisLibrary, "libvorbisfile.so.3", HM_VORBIS_FUNCTIONS)
