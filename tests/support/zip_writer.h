// Writes small zip files for tests (resource bundles, damaged ones) with libzip.
#pragma once

#include <zip.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace hm::test {

inline void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("cannot create " + path);
    for (auto& [name, bytes] : entries) {
        // libzip reads the data at close; the strings outlive it.
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("cannot add " + name);
    }
    if (zip_close(z) != 0) throw std::runtime_error("cannot write " + path);
}

// A PNG header of the given size (enough for the bundle's size lookup).
inline std::string pngOf(int w, int h) {
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (int v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xff));
    b += std::string("\x08\x06\0\0\0", 5);
    return b;
}

}  // namespace hm::test
