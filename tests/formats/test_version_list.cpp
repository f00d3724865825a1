#include <gtest/gtest.h>

#include "formats/version_list.h"

namespace hm {
namespace {

TEST(VersionList, NewerFlagOneLinesInFileOrder) {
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
    auto offer = parseVersionList("\n1|v1.0.5|1\r\n\nx|v1.0.6|1\n1|v1.0.7\n1|vX|1\n1|v1.0.8|big\n", 104);
    EXPECT_EQ(offer.verName, (std::vector<std::string>{"v1.0.5", "v1.0.8"}));
    EXPECT_EQ(offer.skipped.size(), 4u);  // flag "x", too few fields, bad version, bad size (kept as 0)
    EXPECT_EQ(formatDownloadSize(offer.sizeSum), "1");
    EXPECT_TRUE(parseVersionList("", 0).verName.empty());

    // Garbage is counted, and only its first lines are described, escaped and cut.
    std::string garbage;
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
    for (auto& c : cases) EXPECT_EQ(formatDownloadSize(c.sum), c.text) << c.sum;
}

}  // namespace
}  // namespace hm
