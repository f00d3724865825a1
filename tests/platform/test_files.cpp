/*
 * Checks file handling, MD5 digests, platform names and logging by their visible results: bytes
 * read back, folder listings, error texts and whole log files. Tests that touch the disk work in a
 * temporary folder of their own, so no test depends on what another has written. The device facts
 * and the list of log sinks are shared by the whole process, which is why one test resets the
 * device before reading it and another takes its sink out again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/device.h"
#include "platform/system/files.h"
#include "platform/system/md5.h"
#include "support/temp_dir.h"

namespace hm {
namespace {

using test::TempDir;

// Names are sorted because a directory iterator gives them in no set order. The whole folder is
// listed, so a stray temporary file shows up in a comparison.
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
    TempDir d;
    files::writeAtomic(d / "a.txt", std::string("first version"));
    files::writeAtomic(d / "a.txt", std::string("second"));
    EXPECT_EQ(files::readText(d / "a.txt"), "second");
    // The zero byte and 255 show that the contents are handled as raw bytes, not as text that ends
    // at a zero.
    files::Bytes bytes{0, 1, 2, 255};
    files::writeAtomic(d / "b.bin", bytes);
    EXPECT_EQ(files::readBytes(d / "b.bin"), bytes);
    EXPECT_EQ(listing(d.path()), (std::vector<std::string>{"a.txt", "b.bin"}));
}

TEST(Files, FailuresNameThePath) {
    TempDir d;
    // A call that throws nothing is recorded as a failure and the test goes on. An exception other
    // than FileError is not caught here and fails the test.
    auto expectError = [](auto&& f, const std::string& fragment) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const files::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    };
    expectError([&] { files::readBytes(d / "missing.txt"); }, "missing.txt");
    expectError([&] { files::readBytes(d.path()); }, "it is a folder");
    // An atomic write does not make missing parent folders; it reports the path instead.
    expectError([&] { files::writeAtomic(d / "no/such/folder/x", std::string("x")); }, "no/such/folder");
    // A plain file stands where the new folder's parent would have to be.
    d.write("file", "x");
    expectError([&] { files::createDirectories(d / "file/sub"); }, "file/sub");
    expectError([&] { files::copyFile(d / "missing", d / "copy"); }, "missing");
    // A copy whose source is missing must not leave an empty target behind.
    EXPECT_FALSE(files::exists(d / "copy"));
}

TEST(Files, FoldersCopyAndDelete) {
    TempDir d;
    files::createDirectories(d / "ui/icons");
    EXPECT_TRUE(files::isDirectory(d / "ui/icons"));
    files::createDirectories(d / "ui/icons");  // again: nothing happens
    d.write("ui/icons/a.png", "png");
    files::copyFile(d / "ui/icons/a.png", d / "ui/b.png");
    EXPECT_EQ(files::readText(d / "ui/b.png"), "png");
    files::removeFile(d / "ui/b.png");
    files::removeFile(d / "ui/b.png");  // already gone
    EXPECT_FALSE(files::exists(d / "ui/b.png"));
    // The folder still holds icons/a.png, so the removal has to go through the contents; removing
    // it a second time is no error.
    files::removeTree(d / "ui");
    EXPECT_FALSE(files::exists(d / "ui"));
    files::removeTree(d / "ui");
    // A name without a slash has an empty parent, not a dot.
    EXPECT_EQ(files::parentFolder("a/b/c.txt"), "a/b");
    EXPECT_EQ(files::parentFolder("c.txt"), "");
}

TEST(Md5, KnownDigestsAndFiles) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    TempDir d;
    std::string big(200000, 'x');  // more than one read buffer
    d.write("big", big);
    // The digest read from the file piece by piece must equal the one taken over the same bytes in
    // memory.
    EXPECT_EQ(md5HexOfFile(d / "big"), md5Hex(big));
    EXPECT_THROW(md5HexOfFile(d / "missing"), std::runtime_error);
}

TEST(DeviceFacts, PlatformNamesRoundTrip) {
    for (auto k : {PlatformKind::Android, PlatformKind::IPhone, PlatformKind::WindowsEditor,
                   PlatformKind::WindowsPlayer, PlatformKind::Other})
        EXPECT_EQ(parsePlatformKind(platformKindName(k)), k);
    // The round trip alone would still pass if a name changed on both sides, so one spelling is
    // pinned here. An unknown name gives no value rather than Other.
    EXPECT_EQ(parsePlatformKind("Android"), PlatformKind::Android);
    EXPECT_EQ(parsePlatformKind("toaster"), std::nullopt);
    // Brings back the default facts first, whatever an earlier test in the process has set.
    resetDevice();
    EXPECT_EQ(device().platform, PlatformKind::Other);
    EXPECT_FALSE(device().isPhone());
}

}  // namespace
}  // namespace hm

#include "platform/system/log.h"

namespace hm {
namespace {

TEST(Log, FileSinkAppendsMarkedLines) {
    test::TempDir d;
    {
        // The sink lives in a block of its own, so this test's reference to it is gone before the
        // file is read.
        auto sink = std::make_shared<FileLogSink>(d / "client.log");
        Log::addSink(sink);
        Log::info("start: boot");
        Log::warning("no window");
        Log::error("no such node Canvas");
        Log::removeSink(sink);
    }
    // Each line: the time in UTC with milliseconds, the mark, the text.
    const std::string stamp = "20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3}Z";
    // The expression has to match the whole file, so an extra, missing or reordered line fails.
    EXPECT_THAT(files::readText(d / "client.log"),
                testing::MatchesRegex(stamp + " \\[info\\] start: boot\n" + stamp + " \\[warning\\] no window\n" + stamp +
                                      " \\[error\\] no such node Canvas\n"));
    EXPECT_THROW(FileLogSink(d / "no/such/folder/x.log"), std::runtime_error);
}

// Quoting must keep outside text on one line and free of control bytes. Bytes that are not UTF-8
// are escaped one by one: in \xc3( the lead byte lacks its continuation, so it is escaped while
// the bracket stays.
TEST(Log, OutsideTextIsEscapedAndCut) {
    struct Case {
        std::string text, quoted;
    } cases[] = {
        {"plain/path.png", "\"plain/path.png\""},
        {"a\nb\r\tc", "\"a\\nb\\r\\tc\""},
        {std::string("\x1b[2J\x7f\0", 6), "\"\\x1b[2J\\x7f\\x00\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"更新提示", "\"更新提示\""},                       // UTF-8 stays readable
        {"\xff\xc3(\xed\xa0\x80", "\"\\xff\\xc3(\\xed\\xa0\\x80\""},  // not UTF-8
    };
    for (auto& c : cases) EXPECT_EQ(logQuote(c.text), c.quoted) << c.text;
    // Unlike logQuote, logSafe adds no quotes and leaves those in the text alone, but still
    // escapes the line break.
    EXPECT_EQ(logSafe("say \"hi\"\n"), "say \"hi\"\\n");
    // Each \x01 becomes four characters, so the full text would take 400,000. The limit holds for
    // the escaped text, with some room for the note, which gives the size before escaping.
    std::string cut = logSafe(std::string(100000, '\x01'), 200);
    EXPECT_LE(cut.size(), 230u);
    EXPECT_NE(cut.find("... (100000 bytes)"), std::string::npos) << cut;
}

}  // namespace
}  // namespace hm
