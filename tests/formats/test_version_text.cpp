/*
 * Pins how a version text becomes one integer by joining its digits, with no number for unreadable
 * or overflowing text.
 */
#include <gtest/gtest.h>

#include "formats/version_text.h"

namespace hm {
namespace {

TEST(VersionNumbers, DigitsConcatenated) {
    // Joined digits do not follow version order: v1.0.10 gives 1010, above the 110 of v1.1.0.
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

}  // namespace
}  // namespace hm
