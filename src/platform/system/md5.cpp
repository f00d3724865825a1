/*
 * Computes MD5 with a fresh OpenSSL context for each call. Both entry points feed a Digest through
 * update and then take hex; memory is hashed in one piece, a file in 64 KiB pieces, so memory use
 * does not grow with the file.
 */
#include "platform/system/md5.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace hm {

namespace {

struct Digest {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};

    Digest() {
        if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
            throw std::runtime_error("MD5 is not available");
    }
    void update(const void* data, size_t n) { EVP_DigestUpdate(ctx.get(), data, n); }
    // Finalising ends the context, so this is called once, after the last update. The high half of
    // a byte comes first: 0x3a gives "3a".
    std::string hex() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx.get(), md, &len);
        static const char* digits = "0123456789abcdef";
        std::string out;
        out.reserve(len * 2);
        for (unsigned i = 0; i < len; ++i) {
            out.push_back(digits[md[i] >> 4]);
            out.push_back(digits[md[i] & 0xf]);
        }
        return out;
    }
};

}  // namespace

std::string md5Hex(std::string_view data) {
    Digest d;
    d.update(data.data(), data.size());
    return d.hex();
}

std::string md5HexOfFile(const std::string& path) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw std::runtime_error("Could not open file " + path + ": " + std::strerror(errno));
    Digest d;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) d.update(buf, n);
    // fread returns 0 at the end and on an error alike; without this test a failed read would
    // yield the digest of a partial file.
    if (std::ferror(f.get()))
        throw std::runtime_error("Could not read file " + path + ": " + std::strerror(errno));
    return d.hex();
}

}  // namespace hm
