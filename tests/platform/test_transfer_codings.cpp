// Answers whose framing or content coding is broken, against a server that sends the bytes as
// given: a coded body that stops before the end of its coded stream, a body that is not in the
// coding its header names, a coding the client did not ask for, and different Content-Length
// headers are network errors, for text transfers and for downloads into a file alike (nothing
// is stored then); whole coded answers are their decoded content.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>

#include "platform/system/confined_folder.h"
#include "platform/system/files.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/transfer_manager.h"
#include "support/raw_http_server.h"
#include "support/temp_dir.h"
#include "support/transfer_wait.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::RawHttpServer;
using test::runUntil;
using test::TempDir;

// `windowBits` as zlib takes them: 31 gzip, 15 zlib-wrapped deflate, -15 bare deflate.
std::string compress(const std::string& data, int windowBits) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<std::size_t>(z.total_out));  // what deflate wrote
    deflateEnd(&z);
    return out;
}

// Text that compresses, but not to nothing: a cut in the middle of its stream is a real cut.
std::string content() {
    std::string s;
    for (int i = 0; s.size() < 200000; ++i) s += "line " + std::to_string(i * 7919 % 100003) + " of the resource\n";
    return s;
}

std::string cut(std::string s, std::size_t dropped) { return s.substr(0, s.size() - dropped); }

struct Case {
    const char* what;
    std::vector<std::string> headers;  // Content-Length is added from the body unless given
    std::string body;
    const char* error;                 // nullptr: the answer is content, equal to `expect`
    std::string expect = {};
};

std::vector<Case> cases() {
    const std::string text = content();
    const std::string gz = compress(text, 31), zl = compress(text, 15), raw = compress(text, -15);
    std::string damagedCrc = gz;
    damagedCrc[damagedCrc.size() - 6] ^= 0x55;
    return {
        {"gzip, whole", {"Content-Encoding: gzip"}, gz, nullptr, text},
        {"x-gzip, whole", {"Content-Encoding: x-gzip"}, gz, nullptr, text},
        {"zlib-wrapped deflate, whole", {"Content-Encoding: deflate"}, zl, nullptr, text},
        {"bare deflate, whole", {"Content-Encoding: deflate"}, raw, nullptr, text},
        {"two gzip members", {"Content-Encoding: gzip"}, compress("first ", 31) + compress("second", 31), nullptr, "first second"},
        {"identity named", {"Content-Encoding: identity"}, "plain", nullptr, "plain"},
        {"an empty coded body", {"Content-Encoding: gzip"}, "", nullptr, ""},
        {"the same length twice", {"Content-Length: 5", "Content-Length: 5"}, "plain", nullptr, "plain"},
        {"one length listed twice", {"Content-Length: 5, 5"}, "plain", nullptr, "plain"},
        {"gzip cut in the middle", {"Content-Encoding: gzip"}, gz.substr(0, gz.size() / 2), "ends before the end of its coded stream"},
        {"gzip without its trailer", {"Content-Encoding: gzip"}, cut(gz, 8), "ends before the end of its coded stream"},
        {"gzip cut, no length, the connection closed", {"Content-Encoding: gzip", "Content-Length: none"}, cut(gz, 100),
         "ends before the end of its coded stream"},
        {"zlib deflate cut", {"Content-Encoding: deflate"}, cut(zl, 50), "ends before the end of its coded stream"},
        {"bare deflate cut", {"Content-Encoding: deflate"}, cut(raw, 50), "ends before the end of its coded stream"},
        {"gzip with a damaged check value", {"Content-Encoding: gzip"}, damagedCrc, "is damaged"},
        {"gzip followed by other bytes", {"Content-Encoding: gzip"}, gz + "trailing", "is damaged"},
        {"deflate followed by other bytes", {"Content-Encoding: deflate"}, zl + "trailing", "after the end of its coded stream"},
        {"a gzip header over plain text", {"Content-Encoding: gzip"}, text, "is damaged"},
        {"a br header over plain text", {"Content-Encoding: br"}, text, "the coding \"br\", which the client did not ask for"},
        {"a zstd header", {"Content-Encoding: zstd"}, text, "the coding \"zstd\""},
        {"codings over one another", {"Content-Encoding: gzip", "Content-Encoding: gzip"}, compress(gz, 31),
         "several codings over one another"},
        {"two different lengths", {"Content-Length: 100", "Content-Length: 50"}, std::string(100, 'a'), "different lengths"},
        {"two different lengths, shorter first", {"Content-Length: 50", "Content-Length: 100"}, std::string(100, 'a'),
         "different lengths"},
        {"different lengths in one line", {"Content-Length: 100, 50"}, std::string(100, 'a'), "different lengths"},
    };
}

std::string answerOf(const Case& c) {
    std::vector<std::string> headers = c.headers;
    bool named = false;
    for (auto& h : headers) named |= h.rfind("Content-Length:", 0) == 0;
    if (!named) headers.push_back("Content-Length: " + std::to_string(c.body.size()));
    std::erase(headers, std::string("Content-Length: none"));
    return RawHttpServer::make("200 OK", headers, c.body);
}

struct TransferCodings : ::testing::Test {
    RawHttpServer server;
    test::World w;
    ~TransferCodings() override { TransferManager::shared().closeConnections(); }
};

TEST_F(TransferCodings, TextTransfers) {
    for (auto& c : cases()) {
        SCOPED_TRACE(c.what);
        server.answer("/x", answerOf(c));
        auto t = HttpTransfer::Get(server.url("/x"));
        ASSERT_TRUE(runUntil(w, [&] { return t->isDone(); }));
        if (!c.error) {
            EXPECT_TRUE(t->error().empty()) << t->error();
            EXPECT_EQ(t->text(), c.expect);
            continue;
        }
        EXPECT_TRUE(t->isNetworkError());
        EXPECT_FALSE(t->isHttpError());
        EXPECT_NE(t->error().find(c.error), std::string::npos) << t->error();
        EXPECT_TRUE(t->text().empty());
    }
    // Only the codings it decodes are asked for.
    EXPECT_NE(server.lastRequest("/x").find("Accept-Encoding: gzip, deflate\r\n"), std::string::npos) << server.lastRequest("/x");
}

TEST_F(TransferCodings, DownloadsStoreNothingOfABrokenAnswer) {
    TempDir data;
    files::ConfinedFolder folder(data.path());
    for (auto& c : cases()) {
        SCOPED_TRACE(c.what);
        data.write("res/file.bin", "the old file");
        server.answer("/x", answerOf(c));
        auto t = HttpTransfer::Download(server.url("/x"), folder.resume("res/file.bin"));
        ASSERT_TRUE(runUntil(w, [&] { return t->isDone(); }));
        std::vector<std::string> inFolder;
        for (auto& e : fs::directory_iterator(data / "res")) inFolder.push_back(e.path().filename().string());
        EXPECT_EQ(inFolder, std::vector<std::string>{"file.bin"});  // no partial or temporary file
        if (!c.error) {
            EXPECT_TRUE(t->error().empty()) << t->error();
            EXPECT_EQ(files::readText(data / "res/file.bin"), c.expect);
            continue;
        }
        EXPECT_TRUE(t->isNetworkError());
        EXPECT_NE(t->error().find(c.error), std::string::npos) << t->error();
        EXPECT_EQ(files::readText(data / "res/file.bin"), "the old file");
    }
}

}  // namespace
}  // namespace hm
