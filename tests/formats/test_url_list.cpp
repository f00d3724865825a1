/*
 * Looks up a key in bar-separated lines and joins the chosen platform's field to a base address,
 * with later lines for a key overriding earlier ones.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "formats/app_identity.h"
#include "formats/url_list.h"

namespace hm {
namespace {

TEST(UrlList, TheLastLineForTheKeyGivesEachPlatformsBase) {
    const std::vector<std::string> lines = {"100|/a/|/b/", "200|/c/|/d/", "", "200|/e/|/f/\r", "300|/g/|/h/"};
    EXPECT_EQ(urlListPath(kProductWord), "Hollowmere/UrlManage.txt");
    // Line numbers start at 1 and count the empty line, so the second "200" line is 4; 0 is left
    // to mean that the key is absent.
    EXPECT_EQ(urlListKeyLine(lines, "200"), 4);
    EXPECT_EQ(urlListKeyLine(lines, "400"), 0);
    EXPECT_EQ(resourceBase(lines, "200", UrlListPlatform::Android, "http://h/Hollowmere"), "http://h/Hollowmere/e/");
    EXPECT_EQ(resourceBase(lines, "200", UrlListPlatform::Ios, ""), "/f/\r");  // nothing is trimmed
    EXPECT_EQ(resourceBase(lines, "400", UrlListPlatform::Android, "http://h/"), "");
    // The key must match exactly: a leading space makes it a different key, which gives an empty
    // base.
    EXPECT_EQ(resourceBase({" 200|/c/|/d/"}, "200", UrlListPlatform::Android, ""), "");
    // A line for the key without the platform's field throws, even when a later line has one.
    EXPECT_THROW(resourceBase({"200|/c/", "200|/e/|/f/"}, "200", UrlListPlatform::Ios, ""), std::out_of_range);
    EXPECT_EQ(resourceBase({"200|/c/", "200|/e/|/f/"}, "200", UrlListPlatform::Android, ""), "/e/");
    EXPECT_THROW(resourceBase({"200"}, "200", UrlListPlatform::Android, ""), std::out_of_range);
}

}  // namespace
}  // namespace hm
