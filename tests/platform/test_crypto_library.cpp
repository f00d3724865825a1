#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/system/crypto_library.h"
#include "platform/system/md5.h"
#include "platform/system/signature.h"

namespace hm {
namespace {

// The first digests, taken on several threads at once: each waits for the one load of
// libcrypto and gives the library's digest.
TEST(CryptoLibrary, FirstDigestsOnSeveralThreadsShareTheOneLoad) {
    std::vector<std::string> sha(4), md5(4);
    std::vector<std::thread> takers;
    for (std::size_t i = 0; i < sha.size(); ++i)
        takers.emplace_back([&, i] {
            sha[i] = sha256Hex("abc");
            md5[i] = md5Hex("abc");
        });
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
