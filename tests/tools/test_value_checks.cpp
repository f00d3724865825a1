// The command-line values both programs read, case by case: whole and positive numbers, base
// URLs, trees, gateway hosts, fault settings and the nearest name of a mistyped word.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/command_line/value_checks.h"

namespace hm::cli {
namespace {

// Drives the value checkers with good and bad text and compares what each returns: an empty string
// means the value fits, anything else is the problem to show the user. Most tests walk a table or
// a list of literals, and those with a table of structs name the current row through SCOPED_TRACE
// or the failure message. Problems are mostly matched by a fragment, so wording around it may
// change while the fragment itself has to stay. Parsed results come back through out parameters
// and are compared after a success; the host test also requires a failure to leave its output
// alone. The tests share no state and can run in any order.
TEST(ValueChecks, WholeNumbers) {
    struct Case {
        const char* value;
        std::uint64_t min, max;
        bool fit;
        std::uint64_t read;
    };
    // The second and third rows sit on either side of the 64-bit limit: 18446744073709551615 is
    // UINT64_MAX and must be read exactly, while one more must be refused and not wrap round to 0.
    // Leading zeros are allowed and stay decimal, so "007" reads as 7, but signs, spaces,
    // fractions, exponents and hex prefixes are not.
    const std::vector<Case> cases = {
        {"0", 0, UINT64_MAX, true, 0},
        {"18446744073709551615", 0, UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551616", 0, UINT64_MAX, false, 0},
        {"-3", 0, UINT64_MAX, false, 0},
        {"+3", 0, UINT64_MAX, false, 0},
        {" 3", 0, UINT64_MAX, false, 0},
        {"3 ", 0, UINT64_MAX, false, 0},
        {"3.0", 0, UINT64_MAX, false, 0},
        {"1e3", 0, UINT64_MAX, false, 0},
        {"0x10", 0, UINT64_MAX, false, 0},
        {"", 0, UINT64_MAX, false, 0},
        {"65535", 0, 65535, true, 65535},
        {"65536", 0, 65535, false, 0},
        {"0", 1, 10, false, 0},
        {"007", 1, 10, true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::uint64_t n = 0;
        std::string why = checkWholeNumber(c.value, c.min, c.max, &n);
        EXPECT_EQ(why.empty(), c.fit) << why;
        if (c.fit) {
            EXPECT_EQ(n, c.read);
        } else {
            // Overflow, bad syntax and a value outside min and max must all give this same phrase;
            // the read column of such a row is not compared.
            EXPECT_NE(why.find("expected a whole number"), std::string::npos) << why;
        }
    }
}

TEST(ValueChecks, PositiveNumbers) {
    for (const char* fit : {"30", "59.94", "1e3", "0.001"}) EXPECT_EQ(checkPositiveNumber(fit), "") << fit;
    // "1e999" is well-formed but too large for a double, so it has to be refused just like "inf".
    // "30fps" starts with a good number, which shows that the whole text must be consumed.
    for (const char* unfit : {"abc", "0", "-1", "", "inf", "nan", "1e999", "30fps", " 30"}) {
        std::string why = checkPositiveNumber(unfit);
        EXPECT_NE(why.find("expected a number above 0"), std::string::npos) << unfit << ": " << why;
        EXPECT_LT(why.size(), 100u) << why;  // says what is expected, not the range of a double
    }
    // With true as the third argument 0 becomes acceptable, but numbers below it still fail. The
    // null second argument asks for the check alone, with no number handed back.
    EXPECT_EQ(checkPositiveNumber("0", nullptr, true), "");
    EXPECT_NE(checkPositiveNumber("-0.5", nullptr, true), "");
}

TEST(ValueChecks, BaseUrls) {
    struct Case {
        const char* value;
        bool slashOptional;
        const char* problem;  // empty: fit
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8088/", false, ""},
        {"HTTPS://cdn.example/game/", false, ""},
        {"http://127.0.0.1:8088", true, ""},
        {"http://127.0.0.1:8088", false, "must end with /"},
        {"127.0.0.1:8088/", false, "expected an http:// or https:// base URL"},
        {"ftp://127.0.0.1/", false, "expected an http:// or https:// base URL"},
        {"file:///srv/tree/", false, "expected an http:// or https:// base URL"},
        {"/srv/tree/", false, "expected an http:// or https:// base URL"},
        {"http:///", false, "the URL names no host"},
        {"http://:80/", false, "the URL names no host"},
        {"http://", false, "expected an http:// or https:// base URL"},
        {"http://a b/", false, "spaces or control characters"},
        {"http://a\nb/", false, "spaces or control characters"},
        {"", false, "expected an http:// or https:// base URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string why = checkBaseUrl(c.value, c.slashOptional);
        if (!*c.problem)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.problem), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;  // outside text is quoted, escaped
    }
}

TEST(ValueChecks, TreesAreFoldersOrServerUrls) {
    test::TempDir dir;
    dir.write("file", "x");
    EXPECT_EQ(checkTreeAddress(dir.path()), "");
    // A server URL needs no final slash here, unlike a base URL checked with slashOptional false.
    EXPECT_EQ(checkTreeAddress("http://127.0.0.1:8088"), "");
    // An existing plain file gets the same answer as a missing path, because a tree must be a
    // folder.
    EXPECT_NE(checkTreeAddress(dir / "file").find("there is no folder"), std::string::npos);
    EXPECT_NE(checkTreeAddress(dir / "none").find("there is no folder"), std::string::npos);
    EXPECT_NE(checkTreeAddress("ftp://x/").find("http:// or https://"), std::string::npos);
}

TEST(ValueChecks, GatewayHosts) {
    std::string numeric;
    EXPECT_EQ(resolveIpv4Host("10.1.2.3", numeric), "");
    EXPECT_EQ(numeric, "10.1.2.3");
    EXPECT_EQ(resolveIpv4Host("localhost", numeric), "");
    EXPECT_EQ(numeric.rfind("127.", 0), 0u) << numeric;
    // The .invalid top-level domain is reserved and never resolves, so these rows don't depend on
    // which names exist.
    for (const char* unfit : {"", "no-such-host.invalid", "256.1.1.1.invalid"}) {
        // Set again for each host, so that a write during a failed lookup shows up as a changed
        // value.
        numeric = "kept";
        EXPECT_NE(resolveIpv4Host(unfit, numeric), "") << unfit;
        EXPECT_EQ(numeric, "kept");
    }
    // 300 characters is beyond the 253 a DNS name can have.
    EXPECT_NE(resolveIpv4Host(std::string(300, 'a'), numeric), "");
}

TEST(ValueChecks, FaultSettings) {
    using Shape = FaultSetting::Shape;
    struct Case {
        const char* value;
        Shape shape;
        const char* problem;  // empty: fit
        const char* path;
        std::uint64_t first, second;
    };
    // The path ends at the last equals sign, so "/a=b=404" gives the path "/a=b" and the status
    // 404. A byte count of 0 fits the Bytes shape but not BytesAndMs, where "/x=0:5" fails on its
    // BYTES part. Shapes with a single number expect second to be 0.
    const std::vector<Case> cases = {
        {"/Hollowmere/UrlManage.txt=503", Shape::Status, "", "/Hollowmere/UrlManage.txt", 503, 0},
        {"/a=b=404", Shape::Status, "", "/a=b", 404, 0},
        {"/x=5:200", Shape::BytesAndMs, "", "/x", 5, 200},
        {"/x=0", Shape::Bytes, "", "/x", 0, 0},
        {"x=500", Shape::Status, "PATH must be a request path starting with /", "", 0, 0},
        {"=500", Shape::Status, "PATH must be a request path starting with /", "", 0, 0},
        {"/x", Shape::Status, "expected PATH=STATUS", "", 0, 0},
        {"/x=abc", Shape::Status, "STATUS: expected a whole number from 100 to 599, got \"abc\"", "", 0, 0},
        {"/x=99", Shape::Status, "STATUS: ", "", 0, 0},
        {"/x=600", Shape::Status, "STATUS: ", "", 0, 0},
        {"/x=5", Shape::BytesAndMs, "expected PATH=BYTES:MS", "", 0, 0},
        {"/x=0:5", Shape::BytesAndMs, "BYTES: ", "", 0, 0},
        {"/x=5:", Shape::BytesAndMs, "MS: ", "", 0, 0},
        {"/x=5:-1", Shape::BytesAndMs, "MS: ", "", 0, 0},
        {"/x=5:3600001", Shape::BytesAndMs, "MS: ", "", 0, 0},
        {"/x=-1", Shape::Bytes, "BYTES: ", "", 0, 0},
        {"/x=99999999999999999999", Shape::Bytes, "BYTES: ", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A new setting for each row keeps numbers from an earlier row out of the comparison.
        FaultSetting f;
        std::string why = parseFaultSetting(c.value, c.shape, &f);
        if (!*c.problem) {
            EXPECT_EQ(why, "");
            EXPECT_EQ(f.path, c.path);
            EXPECT_EQ(f.first, c.first);
            EXPECT_EQ(f.second, c.second);
        } else {
            EXPECT_NE(why.find(c.problem), std::string::npos) << why;
        }
    }
}

TEST(ValueChecks, TheNearestNameOfAMistypedWord) {
    const std::vector<std::string> subcommands = {"publish", "pack", "check", "serve", "keygen"};
    struct Case {
        const char* word;
        const char* nearest;
    };
    // Swapped neighbours count as near even in a short word, as in "pakc" for "pack". An empty
    // nearest means no suggestion, which is the answer for words too far from every name, for "x"
    // and for empty input.
    const std::vector<Case> cases = {
        {"publsh", "publish"}, {"pubilsh", "publish"}, {"chek", "check"}, {"serv", "serve"},
        {"keygne", "keygen"},  {"pakc", "pack"},       {"frobnicate", ""}, {"x", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestName(c.word, subcommands), c.nearest) << c.word;
    EXPECT_EQ(nearestName("--framez", {"--frames", "--fps", "--font"}), "--frames");
    // A word far longer than any candidate must give no suggestion, even though it shares its
    // first letter with two of them.
    EXPECT_EQ(nearestName(std::string(100, 'p'), subcommands), "");
}

}  // namespace
}  // namespace hm::cli
