/*
 * Opens a zip package through libzip and streams single entries to a caller's sink. An object is
 * made only around an archive that opened, so reading and closing need no null check. Failures to
 * open or read return null or false with a text naming the package.
 */
#include "platform/transfer/zip_package.h"

#include <zip.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/resources/zip_library.h"

namespace hm {

std::shared_ptr<ZipPackage> ZipPackage::open(const std::string& path, std::string& error) {
    // The library is loaded on demand, so this must come before the first libzip call.
    if (std::string why; !zipLibrary().load(why)) {
        error = "cannot open package " + path + ": " + why;
        return nullptr;
    }
    int code = 0;
    ::zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = "cannot open package " + path + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return nullptr;
    }
    return std::shared_ptr<ZipPackage>(new ZipPackage(path, archive));
}

ZipPackage::~ZipPackage() { zip_discard(archive_); }

bool ZipPackage::read(const std::string& entry, const std::function<bool(const char*, std::size_t)>& sink,
                      std::string& error) {
    // Held while the sink runs too, so a sink must not read from the same package.
    std::lock_guard lock(mutex_);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive_, entry.c_str(), 0, &st) != 0) {
        error = "no entry \"" + entry + "\" in package " + path_;
        return false;
    }
    if (!(st.valid & ZIP_STAT_SIZE)) {
        error = "entry \"" + entry + "\" of package " + path_ + " has no size";
        return false;
    }
    zip_file_t* f = zip_fopen_index(archive_, st.index, 0);
    if (!f) {
        error = "cannot open entry \"" + entry + "\" of package " + path_ + ": " + zip_strerror(archive_);
        return false;
    }
    // A 10-byte entry gets 11 bytes; a 5 MiB one is passed on in pieces of at most 1 MiB and one
    // byte.
    std::vector<char> buffer(std::min<zip_uint64_t>(st.size, 1 << 20) + 1);
    zip_uint64_t total = 0;
    bool stopped = false;
    while (total < st.size) {
        zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n <= 0) break;
        total += static_cast<zip_uint64_t>(n);
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
            stopped = true;
            break;
        }
    }
    // Data that ends early is a failure, though earlier pieces have already reached the sink.
    bool ok = !stopped && total == st.size;
    if (!ok && !stopped) error = "cannot read entry \"" + entry + "\" of package " + path_ + ": " + zip_file_strerror(f);
    zip_fclose(f);
    return ok;
}

}  // namespace hm
