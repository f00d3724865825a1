/*
 * Makes, loads and uses Ed25519 keys through OpenSSL. generate and load each hand a raw key to the
 * private constructor, whose shared pointer frees it with the last copy of the SigningKey; the
 * OpenSSL helper objects sit in unique pointers, so a throw releases them too. writeKeyPair puts a
 * new pair on disk, the private key first.
 */
#include "tools/server/signing.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "formats/signed_list.h"
#include "platform/system/files.h"
#include "platform/system/signature.h"
#include "tools/server/release_folder.h"

namespace hm {

// Takes over the caller's reference: after this the caller must not free the key.
SigningKey::SigningKey(EVP_PKEY* key) : key_(key, &EVP_PKEY_free) {}

SigningKey SigningKey::generate() {
    EVP_PKEY* key = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
        throw std::runtime_error("cannot make an Ed25519 key");
    return SigningKey(key);
}

SigningKey SigningKey::load(const std::string& path) {
    std::string pem;
    try {
        pem = files::readText(path);
    } catch (const std::exception& e) {
        throw PublishRefused(std::string("cannot read the signing key: ") + e.what());
    }
    // The BIO reads the text in place without copying it, so pem has to live as long as bio.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!key) throw PublishRefused(path + " is not a private key file");
    // The PEM reader takes other kinds of private key too, such as RSA. No SigningKey owns the key
    // yet, so it is freed by hand before the throw.
    if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        throw PublishRefused(path + " is not an Ed25519 key (make one with hollowmere-server keygen)");
    }
    return SigningKey(key);
}

std::string SigningKey::privatePem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // No cipher is given, so the text comes out unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot write the private key");
    char* data = nullptr;
    // The data belongs to the BIO and has no closing zero, so it is copied by length before the
    // BIO is freed.
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

std::string SigningKey::publicHex() const {
    std::vector<std::uint8_t> raw(32);
    std::size_t n = raw.size();
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &n) != 1 || n != 32)
        throw std::runtime_error("cannot read the public key");
    return toHex(raw);
}

std::string SigningKey::signList(const std::string& listName, std::string_view text) const {
    // The signature covers a message made from name and text, not the bare text; a verifier must
    // build the same message.
    const std::string message = signedMessage(listName, text);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::vector<std::uint8_t> sig(64);
    std::size_t n = sig.size();
    // Ed25519 takes no separate digest, hence the null, and OpenSSL signs with it only in one
    // call, not piece by piece. The 64 bytes become 128 digits.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &n, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("cannot sign " + listName);
    sig.resize(n);
    return toHex(sig);
}

std::string writeKeyPair(const std::string& privatePath, const std::string& publicPath) {
    // Both paths are tested before anything is made, so an existing public key file does not leave
    // a lone private key behind.
    for (auto* p : {&privatePath, &publicPath})
        if (files::exists(*p)) throw PublishRefused(*p + " exists; keygen replaces no key");
    SigningKey key = SigningKey::generate();
    const std::string pem = key.privatePem();
    // O_EXCL fails if the file has appeared since the test above, and the mode given at creation
    // leaves no moment in which others could read the key.
    int fd = ::open(privatePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw PublishRefused("cannot create " + privatePath);
    bool ok = ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // The partial file is removed; left in place, it would make the next keygen refuse.
    if (!ok) {
        ::unlink(privatePath.c_str());
        throw PublishRefused("cannot write " + privatePath);
    }
    const std::string pub = key.publicHex();
    // Written last, so a public key appears only once its private key has been synced to disk.
    files::writeAtomic(publicPath, pub + "\n");
    return pub;
}

}  // namespace hm
