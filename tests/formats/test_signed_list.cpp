/*
 * Checks the two steps that tie a file's bytes to the publisher's key: a list's signature is
 * verified over its name and text, then a file is held against the size and SHA-256 in its list
 * entry. The first test reads list, signature and key from disk, so the sample tree must already
 * be built. An empty problem string means accepted; otherwise it gives the reason.
 */
#include <gtest/gtest.h>

#include "formats/file_list.h"
#include "formats/signed_list.h"
#include "platform/system/files.h"
#include "platform/system/numbers.h"
#include "platform/system/signature.h"

namespace hm {
namespace {

// The sample tree is published and signed with the sample key by the build.
const std::string kLists = HM_EXAMPLE_SERVER_DIR "/Hollowmere/res/UpdateFile/";
const std::string kPublicKey(trimSpace(files::readText(HM_SOURCE_DIR "/examples/keys/sample-publisher.pub")));

TEST(SignedLists, ASignatureHoldsForItsListUnderItsNameOnly) {
    const std::string name = "DownResPack.txt";
    const std::string text = files::readText(kLists + name);
    const std::string signature = files::readText(kLists + signatureName(name));
    EXPECT_EQ(signatureName(name), "DownResPack.txt.sig");
    EXPECT_EQ(signedMessage(name, text), "hollowmere signed list\nDownResPack.txt\n" + text);
    EXPECT_EQ(listSignatureProblem(kPublicKey, name, text, signature), "");
    // The second row leaves text and signature intact and changes just the name, which fails
    // because the name is part of the signed message.
    struct Case {
        std::string key, name, text, signature, problem;
    } refused[] = {
        {kPublicKey, name, text + "x", signature, "does not match"},
        {kPublicKey, "1101.txt", text, signature, "does not match"},
        {kPublicKey, name, text, signature.substr(0, 100), "does not hold a signature"},
        {"not a key", name, text, signature, "not an Ed25519 public key"},
    };
    for (auto& c : refused)
        EXPECT_NE(listSignatureProblem(c.key, c.name, c.text, c.signature).find(c.problem), std::string::npos) << c.problem;
}

TEST(SignedLists, AFileIsTheListedOneBySizeAndHash) {
    const std::string bytes = "sword-3";
    HashedEntry entry = parseHashedListEntry("md5|ui/sword.png|" + sha256Hex(bytes) + "|7");
    ASSERT_EQ(entry.problem, "");
    EXPECT_EQ(signedFileProblem(entry, bytes), "");
    // Eight bytes are refused by size; "sword-4" has the listed 7 bytes, so only its hash tells it
    // apart.
    EXPECT_EQ(signedFileProblem(entry, "sword-30"), "8 bytes arrived where the signed list gives 7");
    EXPECT_EQ(signedFileProblem(entry, "sword-4"), "its SHA-256 is not the one the signed list gives");
    EXPECT_EQ(signedFileProblem(entry, 7, sha256Hex(bytes)), "");
}

}  // namespace
}  // namespace hm
