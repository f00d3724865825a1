/*
 * Measures a clip by giving libvorbisfile a file-like view of a string in memory. The library
 * pulls bytes through the read, seek and tell callbacks, which share the cursor of one Reader on
 * the stack of oggLength. The library has to be loaded before the first ov_ call.
 */
#include "platform/resources/sound_decoder.h"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>

#include "platform/resources/vorbis_library.h"

namespace hm {

namespace {
struct Reader {
    const std::string* bytes;
    std::size_t at = 0;
};
// A short read near the end copies what is left: asked for 1 x 4096 with 100 bytes left it returns
// 100, and the next call returns 0, the end of the data.
size_t readFn(void* out, size_t size, size_t count, void* source) {
    auto* r = static_cast<Reader*>(source);
    if (size == 0) return 0;
    std::size_t want = size * count, left = r->bytes->size() - r->at;
    std::size_t n = want < left ? want : left;
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return n / size;
}
int seekFn(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(source);
    // Any other whence counts from the end: in 1000 bytes, offset -100 lands on 900. Landing on
    // the size itself is allowed, so `at` stays within 0 to size and the subtraction in readFn
    // cannot wrap.
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->at)
                                                                   : static_cast<ogg_int64_t>(r->bytes->size());
    ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(r->bytes->size())) return -1;
    r->at = static_cast<std::size_t>(to);
    return 0;
}
long tellFn(void* source) { return static_cast<long>(static_cast<Reader*>(source)->at); }
}  // namespace

std::optional<float> oggLength(const std::string& bytes, std::string& error) {
    if (std::string why; !vorbisLibrary().load(why)) {
        error = why;
        return std::nullopt;
    }
    Reader reader{&bytes};
    OggVorbis_File vf;
    // The close callback is null because the bytes belong to the caller; ov_clear then frees just
    // the decoder's state.
    ov_callbacks cb{readFn, seekFn, nullptr, tellFn};
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, cb) != 0) {
        error = "not an Ogg Vorbis stream";
        return std::nullopt;
    }
    // -1 asks for the whole stream, all its logical parts together; an error comes back as a
    // negative number.
    double seconds = ov_time_total(&vf, -1);
    ov_clear(&vf);
    if (seconds < 0 || !std::isfinite(seconds)) {
        error = "the stream's length cannot be told";
        return std::nullopt;
    }
    return static_cast<float>(seconds);
}

}  // namespace hm
