// Lists written by hand into a copy of the sample tree, made current for a verifying client: the
// tree's signed index is given the list's new text and signed again with the sample publisher
// key, as the tools would after a publish. Tests that change a list and are not about the index
// write it through here.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/signed_list.h"
#include "formats/tree_index.h"
#include "platform/system/files.h"
#include "platform/system/signature.h"

namespace hm::test {

inline std::string sampleKeySignature(const std::string& message) {
    const std::string pem = files::readText(HM_SOURCE_DIR "/examples/keys/sample-publisher.key");
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::vector<std::uint8_t> sig(64);
    std::size_t n = sig.size();
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &n, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("cannot sign with the sample key");
    return toHex(sig);
}

// Writes `content` at `relative` (under the tree's root) and gives it to the tree's index.
inline void writeIndexed(const std::string& root, const std::string& relative, const std::string& content) {
    files::createDirectories(files::parentFolder(root + "/" + relative));
    files::writeAtomic(root + "/" + relative, content);
    const std::string indexFile = root + "/" + treeIndexPath("Hollowmere");
    ParsedTreeIndex parsed = parseTreeIndex(files::readText(indexFile));
    if (!parsed.problem.empty()) throw std::runtime_error("the tree's index: " + parsed.problem);
    parsed.index.files[relative] = {sha256Hex(content)};
    const std::string body = treeIndexBody(parsed.index);
    files::writeAtomic(indexFile, treeIndexText(body, sampleKeySignature(signedMessage(std::string(kTreeIndexName), body))));
}

}  // namespace hm::test
