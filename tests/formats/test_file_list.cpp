/*
 * Checks how lists of files are read: which relative paths pass, where a packaged list breaks into
 * lines, and what a single entry yields. A refused entry carries a problem text and gives no path,
 * hash or size.
 */
#include <gtest/gtest.h>

#include "formats/file_list.h"
#include "formats/pack_list.h"

namespace hm {
namespace {

TEST(RelativePaths, OnlyPlainRelativePathsPass) {
    // Dots inside a longer name are fine: "c..d" passes because only a whole ".." segment is
    // refused.
    for (auto* ok : {"Md5.txt", "ui/icons/a.png", "a.b/c..d/e", "Hollowmere_HotFix.bytes"})
        EXPECT_EQ(relativePathProblem(ok), "") << ok;
    struct Case {
        const char* path;
        const char* problem;
    } bad[] = {
        {"", "empty"},          {"/etc/passwd", "absolute"}, {"../x", "\"..\" segment"},
        {"a/../../x", "\"..\" segment"}, {"a\\b", "backslash"}, {"C:/x", "drive letter"},
        {"c:x", "drive letter"}, {"a//b", "empty segment"}, {"a/", "empty segment"}, {"./a", "\".\" segment"},
    };
    // Each fragment is non-empty, so an accepted path, whose problem is "", fails here too.
    for (auto& c : bad) EXPECT_NE(relativePathProblem(c.path).find(c.problem), std::string::npos) << c.path;
}

TEST(PackagedList, LinesEndWithLfCrOrCrLf) {
    // "\r\n" counts as one ending; taken as two, it would put an empty line between "b|y" and
    // "c|z".
    EXPECT_EQ(packagedListLines("a|x\nb|y\r\nc|z\rd|w"), (std::vector<std::string>{"a|x", "b|y", "c|z", "d|w"}));
    EXPECT_EQ(packagedListLines("a|x\n"), (std::vector<std::string>{"a|x"}));
    EXPECT_EQ(packagedListLines(""), (std::vector<std::string>{}));
    // A blank line in the middle is kept, though a final line ending adds none.
    EXPECT_EQ(packagedListLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(ListEntries, PathOrProblem) {
    EXPECT_EQ(parseListEntry("md5|ui/icons/a.png|123").path, "ui/icons/a.png");
    EXPECT_EQ(parseListEntry("x|Md5.txt").path, "Md5.txt");
    EXPECT_NE(parseListEntry("nofields").problem, "");
    EXPECT_NE(parseListEntry("x|../../evil").problem, "");
    EXPECT_EQ(parseListEntry("x|../../evil").path, "");
    EXPECT_NE(parseListEntry("x|").problem, "");
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// What a pack list line says of its file is read where it is well formed, and left out where
// it is not; the path and the count are as before.
TEST(PackListFacts, HashAndSizeWhereWellFormed) {
    const std::string sha(64, 'a');
    struct Case {
        std::string line;
        std::string sha256;
        std::optional<std::uint64_t> size;
    } cases[] = {
        {"m|a.bin|" + sha + "|12", sha, 12},
        {"m|a.bin", "", std::nullopt},
        {"m|a.bin|" + sha, sha, std::nullopt},
        {"m|a.bin||12", "", 12},
        {"m|a.bin|" + std::string(64, 'A') + "|12", "", 12},  // uppercase is not the form written
        {"m|a.bin|" + sha.substr(1) + "|x12", "", std::nullopt},
        {"m|a.bin|" + sha + "|99999999999999999999999", sha, std::nullopt},
        {"m|a.bin|" + sha + "|12\r", sha, std::nullopt},  // a carriage return stays part of the field
    };
    // Hash and size are judged separately: 63 digits lose only the hash, and a number too big for
    // 64 bits only the size.
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The added blank line must not raise the count above 1.
        PackList list = parsePackList(c.line + "\n\n");
        ASSERT_EQ(list.counted, 1);
        EXPECT_EQ(list.entries[0].path, "a.bin");
        EXPECT_EQ(list.entries[0].sha256, c.sha256);
        EXPECT_EQ(list.entries[0].size, c.size);
    }
    // Both facts are well formed here, yet the bad path drops them; the entry itself stays in the
    // list.
    PackList refused = parsePackList("m|../a.bin|" + sha + "|12\n");
    EXPECT_FALSE(refused.entries[0].problem.empty());
    EXPECT_TRUE(refused.entries[0].sha256.empty());
    EXPECT_FALSE(refused.entries[0].size);
}

}  // namespace
}  // namespace hm
