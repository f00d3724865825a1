#include <gtest/gtest.h>

#include "formats/file_list.h"

namespace hm {
namespace {

TEST(RelativePaths, OnlyPlainRelativePathsPass) {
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
    for (auto& c : bad) EXPECT_NE(relativePathProblem(c.path).find(c.problem), std::string::npos) << c.path;
}

TEST(PackagedList, LinesEndWithLfCrOrCrLf) {
    EXPECT_EQ(packagedListLines("a|x\nb|y\r\nc|z\rd|w"), (std::vector<std::string>{"a|x", "b|y", "c|z", "d|w"}));
    EXPECT_EQ(packagedListLines("a|x\n"), (std::vector<std::string>{"a|x"}));
    EXPECT_EQ(packagedListLines(""), (std::vector<std::string>{}));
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
