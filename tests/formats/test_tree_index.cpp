/*
 * Exercises the tree index from raw text to a decision about a list. Parsing splits the text into
 * a signed body and a closing signature line, verification adds the key check and fills the index,
 * and the index then answers whether a served list has a hash it names. Freshness is judged
 * separately from the serial and expiry, against values the caller supplies. Problems come back as
 * text, empty on success, so the tables match on a fragment of the message.
 */
#include <gtest/gtest.h>

#include "formats/signed_list.h"
#include "formats/tree_index.h"
#include "platform/system/files.h"
#include "platform/system/numbers.h"
#include "platform/system/signature.h"

namespace hm {
namespace {

// The sample tree is published with its index, signed by the sample key, by the build.
const std::string kIndexFile = HM_EXAMPLE_SERVER_DIR "/Hollowmere/TreeIndex.txt";
const std::string kPublicKey(trimSpace(files::readText(HM_SOURCE_DIR "/examples/keys/sample-publisher.pub")));
// Well formed as a hash, which is all the parser needs: it checks the form and has no file to
// compare with.
const std::string kHash(64, 'a');

TEST(TreeIndex, TheSampleIndexNamesEveryListAndHoldsOnlyUnderItsSignature) {
    const std::string text = files::readText(kIndexFile);
    EXPECT_EQ(treeIndexPath("Hollowmere"), "Hollowmere/TreeIndex.txt");
    TreeIndex index;
    ASSERT_EQ(verifyTreeIndex(kPublicKey, text, index), "");
    EXPECT_GT(index.serial, 0u);
    for (const char* list : {"Hollowmere/UrlManage.txt", "Hollowmere/res/VersionManage.txt", "Hollowmere/res/UpdateFile/1101.txt",
                             "Hollowmere/res/UpdateFile/1103.txt", "Hollowmere/res/UpdateFile/DownResPack.txt"}) {
        const std::string served = files::readText(HM_EXAMPLE_SERVER_DIR "/" + std::string(list));
        EXPECT_EQ(indexedTextProblem(index, list, served), "") << list;
        // A single added line break changes the hash, so even a harmless-looking edit to a served
        // list is refused.
        EXPECT_NE(indexedTextProblem(index, list, served + "\n"), "") << list;
    }
    // A list that the index does not name is a problem in itself, whatever its text.
    EXPECT_NE(indexedTextProblem(index, "Hollowmere/res/UpdateFile/1102.txt", ""), "");
    // Any change to the signed part, the signature of a list in its place, or another key.
    const std::string body = parseTreeIndex(text).body;
    // A genuine signature by the same key, but over another message; its first 128 characters are
    // the hexadecimal digits that an index's signature line takes.
    const std::string listSig = files::readText(HM_EXAMPLE_SERVER_DIR "/Hollowmere/res/UpdateFile/1101.txt.sig");
    // The rows fail at different stages: 64 digits of '1' read as a key and fail only at
    // verification, "not a key" fails before it, and cutting two characters off the end leaves
    // fewer than 128 signature digits.
    struct Case {
        std::string key, text, problem;
    } refused[] = {
        {kPublicKey, "hollowmere tree index\nserial|999999999999\n" + text.substr(text.find("expires|")), "does not match"},
        {kPublicKey, treeIndexText(body, listSig.substr(0, 128)), "does not match"},
        {"not a key", text, "not an Ed25519 public key"},
        {std::string(64, '1'), text, "does not match"},
        {kPublicKey, text.substr(0, text.size() - 2), "does not hold a signature"},
    };
    for (auto& c : refused) {
        TreeIndex out;
        EXPECT_NE(verifyTreeIndex(c.key, c.text, out).find(c.problem), std::string::npos) << c.problem << ": "
                                                                                             << verifyTreeIndex(c.key, c.text, out);
    }
}

TEST(TreeIndex, ReadsItsLinesStrictlyAndPassesOverUnknownKinds) {
    const std::string sig = "signature|" + std::string(128, '0') + "\n";
    const std::string head = "hollowmere tree index\nserial|7\nexpires|100\n";
    // The accepted rows fix the lenient side: one path may have two different hashes, a path may
    // contain a bar, an unknown kind is passed over, and the final line break is optional.
    // Repeating the same path with the same hash is refused, as are carriage returns, signs,
    // trailing spaces and uppercase hash digits.
    struct Case {
        std::string text, problem;
    } cases[] = {
        {head + "file|a/b.txt|" + kHash + "\nfile|a/b.txt|" + std::string(64, 'b') + "\nlater|kind\n" + sig, ""},
        {head + "file|a|b.txt|" + kHash + "\n" + sig.substr(0, sig.size() - 1), ""},  // no final line break
        {"hollowmere tree index\r\nserial|7\nexpires|100\n" + sig, "first line"},
        {head + sig + "file|x|" + kHash + "\n", "last line is not its signature"},
        {head, "last line is not its signature"},
        {"", "no signature line"},
        {"hollowmere tree index\nexpires|100\n" + sig, "no serial line"},
        {"hollowmere tree index\nserial|7\n" + sig, "no expiry line"},
        {head + "serial|8\n" + sig, "two serial lines"},
        {"hollowmere tree index\nserial|-7\nexpires|100\n" + sig, "not a whole number"},
        {"hollowmere tree index\nserial|7 \nexpires|100\n" + sig, "not a whole number"},
        {"hollowmere tree index\nserial|99999999999999999999999\nexpires|100\n" + sig, "not a whole number"},
        {"hollowmere tree index\nserial|7\nexpires|1e9\n" + sig, "not a whole number of seconds"},
        {head + "file|a.txt|" + std::string(64, 'A') + "\n" + sig, "not 64 lowercase"},
        {head + "file|a.txt|" + kHash + "\r\n" + sig, "not 64 lowercase"},
        {head + "file||" + kHash + "\n" + sig, "without path and hash"},
        {head + "file\n" + sig, "without path and hash"},
        {head + "file|a.txt|" + kHash + "\nfile|a.txt|" + kHash + "\n" + sig, "a repeated line for a.txt"},
        {head + std::string(kTreeIndexMaxBytes, 'x') + "\n" + sig, "larger than"},
    };
    for (auto& c : cases) {
        ParsedTreeIndex p = parseTreeIndex(c.text);
        if (c.problem.empty()) {
            EXPECT_EQ(p.problem, "") << c.text;
            EXPECT_EQ(p.index.serial, 7u);
            EXPECT_EQ(p.index.expires, 100);
            EXPECT_EQ(p.signature, std::string(128, '0'));
            // Searching backwards from position 0 can match only at the start, so this proves the
            // body is an unaltered prefix of the text, as the signature covers exact bytes.
            EXPECT_EQ(c.text.rfind(p.body, 0), 0u);
            EXPECT_EQ(p.body.back(), '\n');
        } else {
            EXPECT_NE(p.problem.find(c.problem), std::string::npos) << c.problem << " / " << p.problem;
            // A refused text leaves no files behind, even when valid file lines came before the
            // faulty one.
            EXPECT_TRUE(p.index.files.empty());
        }
    }
    // Written and read back: the same index; two texts for one list allow either.
    TreeIndex index{42, 1000, {{"Hollowmere/UrlManage.txt", {sha256Hex("old"), sha256Hex("new")}}}};
    // The signature of 128 'f' digits is never verified here; parsing asks only for its form.
    ParsedTreeIndex back = parseTreeIndex(treeIndexText(treeIndexBody(index), std::string(128, 'f')));
    ASSERT_EQ(back.problem, "");
    EXPECT_EQ(back.index.serial, 42u);
    EXPECT_EQ(back.index.files, index.files);
    EXPECT_EQ(indexedTextProblem(back.index, "Hollowmere/UrlManage.txt", "old"), "");
    EXPECT_EQ(indexedTextProblem(back.index, "Hollowmere/UrlManage.txt", "new"), "");
    EXPECT_NE(indexedTextProblem(back.index, "Hollowmere/UrlManage.txt", "other"), "");
}

// With serial 10 and expiry 1000, an equal highest serial is still current and 11 is a rollback.
// Time 999 is current, while 1000 itself is already expired. At serial 11 and time 5000 both
// faults apply, and the rollback is the one reported.
TEST(TreeIndex, FreshnessIsTheSerialFirstThenTheExpiry) {
    TreeIndex index{10, 1000, {}};
    struct Case {
        std::uint64_t highest;
        std::int64_t now;
        IndexFreshness expected;
    } cases[] = {
        {0, 999, IndexFreshness::Current},  {10, 999, IndexFreshness::Current}, {11, 999, IndexFreshness::Rollback},
        {0, 1000, IndexFreshness::Expired}, {11, 5000, IndexFreshness::Rollback},
    };
    for (auto& c : cases) EXPECT_EQ(indexFreshness(index, c.highest, c.now), c.expected) << c.highest << " " << c.now;
}

}  // namespace
}  // namespace hm
