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

namespace {

#define HM_VORBIS_NAME(ret, name, params, args) #name,
const char* const kNames[] = {HM_VORBIS_FUNCTIONS(HM_VORBIS_NAME) nullptr};

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(hm::vorbisLibrary().function(name));
}

}  // namespace

hm::LibraryOnDemand& hm::vorbisLibrary() {
    static LibraryOnDemand library("libvorbisfile.so.3", kNames);
    return library;
}

#define HM_VORBIS_FORWARD(ret, name, params, args)               \
    extern "C" ret name params {                                 \
        static const auto target = real<decltype(&name)>(#name); \
        return target args;                                      \
    }
HM_VORBIS_FUNCTIONS(HM_VORBIS_FORWARD)
