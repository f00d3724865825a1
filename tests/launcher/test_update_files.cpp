/*
 * Pins down how update lists are read: plain text goes in, and a value, a problem text or an
 * exception-free skip comes out. Each test passes literals straight to the functions, so the tests
 * share no state and may run in any order. The version-list tests build on the number rule of the
 * first test, because offers are chosen by comparing those numbers with the local one.
 */
#include <gtest/gtest.h>

#include "launcher/update_files.h"

namespace hm {
namespace {

// The parts are joined as text, not weighted: v1.0.10 gives 1010, which is above v1.1.0 with 110.
// Surrounding white space is ignored; a missing or non-numeric part, or a number too big for 64
// bits, gives no value.
TEST(VersionNumbers, DigitsConcatenated) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> number;
    } cases[] = {
        {"v1.0.5", 105}, {"v1.10.0", 1100}, {"v2.0.0", 200}, {"v1.0.5\n", 105}, {" v1.0.9 ", 109},
        {"v1.1.0", 110}, {"v1.0.10", 1010}, {"", std::nullopt}, {"v", std::nullopt}, {"v1.x.0", std::nullopt},
        {"v99999999999999999999.0.0", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(versionNumber(c.text), c.number) << c.text;
}

TEST(RelativePaths, OnlyPlainRelativePathsPass) {
    // Dots are refused only when they make up a whole segment, so "c..d" passes.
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
    // A final line end adds no empty line, while a blank line in the middle is kept.
    EXPECT_EQ(packagedListLines("a|x\n"), (std::vector<std::string>{"a|x"}));
    EXPECT_EQ(packagedListLines(""), (std::vector<std::string>{}));
    EXPECT_EQ(packagedListLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(ListEntries, PathOrProblem) {
    EXPECT_EQ(parseListEntry("md5|ui/icons/a.png|123").path, "ui/icons/a.png");
    EXPECT_EQ(parseListEntry("x|Md5.txt").path, "Md5.txt");
    EXPECT_NE(parseListEntry("nofields").problem, "");
    EXPECT_NE(parseListEntry("x|../../evil").problem, "");
    // A refused entry leaves its path empty as well as setting the problem.
    EXPECT_EQ(parseListEntry("x|../../evil").path, "");
    EXPECT_NE(parseListEntry("x|").problem, "");
}

TEST(VersionList, NewerFlagOneLinesInFileOrder) {
    // With 104 as the local number, 105 and 106 are both newer. Each list name is a 1, then the
    // version's digits: v1.0.5 gives 1105.txt. The sizes add up to 2.5 + 0.75 = 3.25.
    auto offer = parseVersionList("1|v1.0.5|2.5\n1|v1.0.6|0.75", 104);
    EXPECT_EQ(offer.txtList, (std::vector<std::string>{"1105.txt", "1106.txt"}));
    EXPECT_EQ(offer.verName, (std::vector<std::string>{"v1.0.5", "v1.0.6"}));
    EXPECT_EQ(formatDownloadSize(offer.sizeSum), "3.25");
    EXPECT_TRUE(offer.skipped.empty());

    // Not sorted; equal is not newer; flags other than 1 do not take part.
    auto mixed = parseVersionList("1|v1.0.7|1\n0|v1.0.9|5\n2|v1.0.8|5\n1|v1.0.4|1\n1|v1.0.6|2", 104);
    EXPECT_EQ(mixed.verName, (std::vector<std::string>{"v1.0.7", "v1.0.6"}));
    EXPECT_EQ(formatDownloadSize(mixed.sizeSum), "3");

    // The local v1.0.10 (1010) makes v1.1.0 (110) look older.
    EXPECT_TRUE(parseVersionList("1|v1.1.0|1", 1010).verName.empty());
    EXPECT_EQ(parseVersionList("1|v1.1.0|1", 109).verName.size(), 1u);
}

TEST(VersionList, UnreadableLinesAreSkippedNotFatal) {
    // The two blank lines are passed over without being counted as skipped. v1.0.8 is both offered
    // and reported, since only its size is unreadable.
    auto offer = parseVersionList("\n1|v1.0.5|1\r\n\nx|v1.0.6|1\n1|v1.0.7\n1|vX|1\n1|v1.0.8|big\n", 104);
    EXPECT_EQ(offer.verName, (std::vector<std::string>{"v1.0.5", "v1.0.8"}));
    EXPECT_EQ(offer.skipped.size(), 4u);  // flag "x", too few fields, bad version, bad size (kept as 0)
    EXPECT_EQ(formatDownloadSize(offer.sizeSum), "1");
    EXPECT_TRUE(parseVersionList("", 0).verName.empty());

    // Garbage is counted, and only its first lines are described, escaped and cut.
    std::string garbage;
    // Each line is 504 raw characters and would grow when escaped, so the limit of 300 below holds
    // only if the description is cut.
    for (int i = 0; i < 1000; ++i) garbage += "\x1b[2J" + std::string(500, '\x01') + "\n";
    auto noise = parseVersionList(garbage, 0);
    EXPECT_EQ(noise.skippedCount, 1000u);
    ASSERT_EQ(noise.skipped.size(), VersionOffer::kMaxSkippedShown);
    EXPECT_LT(noise.skipped[0].size(), 300u);
    EXPECT_EQ(noise.skipped[0].find('\x1b'), std::string::npos) << noise.skipped[0];
    EXPECT_NE(noise.skipped[0].find("\\x1b[2J\\x01"), std::string::npos) << noise.skipped[0];
}

TEST(DownloadSize, RoundedHalfToEvenShortestForm) {
    struct Case {
        float sum;
        const char* text;
    } cases[] = {{3.25f, "3.25"}, {3.0f, "3"}, {0.0f, "0"}, {0.125f, "0.12"}, {0.375f, "0.38"},
                 {10.5f, "10.5"}, {1234.567f, "1234.57"}, {0.001f, "0"},
                 {100000.0f, "100000"}, {2000000.0f, "2000000"}, {1e9f, "1000000000"}};
    // 0.125 and 0.375 are exact in binary, so they are true ties: 0.12 and 0.38 both end in an
    // even digit. Large sums must not switch to exponent form.
    for (auto& c : cases) EXPECT_EQ(formatDownloadSize(c.sum), c.text) << c.sum;
}

TEST(Messages, EveryCapitalXIsReplaced) {
    EXPECT_EQ(fillMessage("当前版本需要更新游戏资源：XM，建议使用Wifi更新，是否继续更新？", "3.25"),
              "当前版本需要更新游戏资源：3.25M，建议使用Wifi更新，是否继续更新？");
    EXPECT_EQ(fillMessage("X and X", "v1"), "v1 and v1");
    EXPECT_TRUE(noticeIsOff("false"));
    // The comparison is exact, so even a trailing line end leaves the notice on.
    EXPECT_FALSE(noticeIsOff("false\n"));
    EXPECT_FALSE(noticeIsOff("False"));
}

}  // namespace
}  // namespace hm
