#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/system/crypto_library.h"
#include "platform/system/md5.h"
#include "platform/system/signature.h"

namespace hm {
namespace {

// Digests taken on several threads while libcrypto is still being loaded ahead on its own: each
// waits for the one load and gives the library's digest.
TEST(CryptoLibrary, DigestsTakenWhileItLoadsAheadWaitForTheOneLoad) {
    loadCryptoLibraryAhead();
    std::vector<std::string> sha(4), md5(4);
    std::vector<std::thread> takers;
    for (std::size_t i = 0; i < sha.size(); ++i)
        takers.emplace_back([&, i] {
            sha[i] = sha256Hex("abc");
            md5[i] = md5Hex("abc");
        });
    loadCryptoLibraryAhead();  // a second call starts nothing
    for (auto& t : takers) t.join();
    for (std::size_t i = 0; i < sha.size(); ++i) {
        EXPECT_EQ(sha[i], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        EXPECT_EQ(md5[i], "900150983cd24fb0d6963f7d28e17f72");
    }
    std::string error;
    EXPECT_TRUE(cryptoLibrary().load(error)) << error;
}

}  // namespace
}  // namespace hm
