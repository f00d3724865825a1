/*
 * Runs HttpTransfer against a local development server, plain files and entries of zip packages,
 * and checks what a finished transfer reports: content with an empty error, an HTTP error with its
 * status code, or a network error with a message. Remote transfers advance while frames run, so
 * those tests pump a World until isDone(); local reads and addresses the parser rejects are done
 * on return. The fixture keeps the site folder, the server and a copy of the shared settings, and
 * tests break answers through the server's fault calls before starting the transfer.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <functional>

#include "platform/system/confined_folder.h"
#include "platform/system/files.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/transfer_address.h"
#include "platform/transfer/transfer_manager.h"
#include "support/temp_dir.h"
#include "support/transfer_wait.h"
#include "tools/dev_server/dev_http_server.h"

namespace hm {
namespace {

using test::runUntil;
using test::TempDir;
using test::World;

struct TransferTest : ::testing::Test {
    // Declared before the server, which takes its path: members are built in this order and
    // destroyed in reverse, so the folder outlives the server that reads from it.
    TempDir site;
    DevHttpServer server{site.path()};
    World w;
    // The manager is shared by the whole process, so a limit or time-out changed in one test would
    // carry over into the next. The copy is taken before any test body runs, and the destructor
    // puts it back.
    TransferSettings saved = TransferManager::shared().settings;

    TransferTest() {
        site.write("Hollowmere/Md5.txt", "build-mark-1");
        // 300,000 filler bytes plus "end" make 300,003, the size the tests below expect; the
        // distinct tail shows that the last bytes arrived too.
        std::string big(300000, 'x');
        site.write("big.bin", big.append("end"));
        server.start();
    }
    ~TransferTest() override {
        TransferManager::shared().settings = saved;
        TransferManager::shared().closeConnections();  // lets the server stop at once
    }

    // The base URL is joined to the path as it stands, so paths here have no leading slash, while
    // the server's fault and count calls name the same file with one.
    std::string url(const std::string& path) { return server.baseUrl() + path; }
    // Runs frames until the transfer is done. A transfer that never finishes is recorded as a
    // failure with its address, but the test goes on with the unfinished transfer.
    std::shared_ptr<HttpTransfer> fetch(const std::string& address) {
        auto t = HttpTransfer::Get(address);
        EXPECT_TRUE(runUntil(w, [&] { return t->isDone(); })) << address;
        return t;
    }
};

TEST_F(TransferTest, TaskResumesInTheFrameAfterTheTransferFinished) {
    struct Reader : Component {
        std::string got;
        std::uint64_t resumedIn = 0;
        // The address is taken by value because a coroutine keeps its parameters in its own frame:
        // the caller's temporary string is gone by the time the task resumes after co_await.
        Task read(std::string address) {
            auto t = HttpTransfer::Get(address);
            co_await *t;
            got = t->text();
            // The field starts at 0, so the check for a value above 0 holds only if the task
            // resumed in a counted frame.
            resumedIn = scene()->clock().frame();
            t->release();
        }
    };
    auto* r = w.scene.createNode("r")->addComponent<Reader>();
    TaskHandle h = r->startTask(r->read(url("Hollowmere/Md5.txt")));
    ASSERT_TRUE(runUntil(w, [&] { return !h.running(); }));
    EXPECT_EQ(r->got, "build-mark-1");
    EXPECT_GT(r->resumedIn, 0u);
}

TEST_F(TransferTest, ContentAsTextAndBytes) {
    auto t = fetch(url("big.bin"));
    EXPECT_TRUE(t->error().empty()) << t->error();
    EXPECT_FALSE(t->isHttpError());
    EXPECT_FALSE(t->isNetworkError());
    EXPECT_EQ(t->responseCode(), 200);
    EXPECT_EQ(t->size(), 300003u);
    // 300003 - 299998 leaves the last five characters: two of the filler and the tail.
    EXPECT_EQ(t->text().substr(299998), "xxend");
    EXPECT_EQ(t->bytes().size(), 300003u);
}

TEST_F(TransferTest, HttpErrorsDeliverNoContent) {
    server.failWith("/Hollowmere/Md5.txt", 500);
    // The first file exists and fails only through the injected status; the second was never
    // written to the site, so its 404 is the server's own answer.
    for (auto [path, code] : {std::pair{"Hollowmere/Md5.txt", 500}, std::pair{"missing.txt", 404}}) {
        auto t = fetch(url(path));
        EXPECT_TRUE(t->isHttpError()) << path;
        EXPECT_FALSE(t->isNetworkError());
        EXPECT_EQ(t->responseCode(), code);
        EXPECT_NE(t->error().find(std::to_string(code)), std::string::npos) << t->error();
        EXPECT_TRUE(t->text().empty());
    }
}

TEST_F(TransferTest, OnlyAFinalOkIsContent) {
    // 204 and 206 belong to the success range, yet they count as HTTP errors here just like the
    // redirects: only a 200 delivers content. 399 covers the upper edge of the 3xx range.
    for (int status : {204, 206, 301, 302, 304, 399}) {
        server.failWith("/Hollowmere/Md5.txt", status);  // redirects without a Location
        auto t = fetch(url("Hollowmere/Md5.txt"));
        EXPECT_TRUE(t->isHttpError()) << status;
        EXPECT_FALSE(t->isNetworkError()) << status;
        EXPECT_EQ(t->responseCode(), status);
        EXPECT_NE(t->error().find(std::to_string(status)), std::string::npos) << t->error();
        EXPECT_TRUE(t->text().empty()) << status;
    }
}

TEST_F(TransferTest, AnswersAreBoundedInSizeAndTime) {
    auto& settings = TransferManager::shared().settings;
    site.write("small.txt", "thirteen byte");
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* path;
        const char* fragment;
    } cases[] = {
        {"a 60-byte answer announcing 2 GB", [&] { server.announceLength("/small.txt", 2'000'000'000, std::string(60, 'x')); },
         "small.txt", "larger than the limit of 1073741824 bytes"},
        {"announced over a small limit", [&] { settings.maxBodyBytes = 100'000; }, "big.bin", "larger than the limit of 100000"},
        {"a gzip body inflating past the limit",
         [&] {
             // The limit counts decoded bytes: 1 << 20 is 1,048,576, while the body inflates to 64
             // << 20, or 67,108,864, however small it is on the wire.
             settings.maxBodyBytes = 1 << 20;
             server.gzipBomb("/small.txt", 64 << 20);
         },
         "small.txt", "larger than the limit of 1048576"},
        {"a trickle past the deadline",
         [&] {
             // The deadline covers the transfer as a whole, so data that keeps arriving does not
             // extend it, unlike the stall time-out tested further down.
             settings.deadlineMs = 300;
             server.trickle("/small.txt", 100);
         },
         "small.txt", "did not finish within 300 ms"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the saved settings and a server without faults; otherwise the
        // 100,000-byte limit of one case would decide the outcome of the next.
        settings = saved;
        server.clearFaults();
        c.setUp();
        auto t = fetch(url(c.path));
        EXPECT_TRUE(t->isNetworkError());
        EXPECT_NE(t->error().find(c.fragment), std::string::npos) << t->error();
        EXPECT_TRUE(t->text().empty());
    }
    // The last case leaves a 300 ms deadline and a trickling answer behind, and both would spoil
    // the transfer below.
    settings = saved;
    server.clearFaults();
    server.gzipBomb("/small.txt", 300'000);  // compressed answers within the limit are content
    auto inflated = fetch(url("small.txt"));
    EXPECT_TRUE(inflated->error().empty()) << inflated->error();
    EXPECT_EQ(inflated->text(), std::string(300'000, '\0'));
}

TEST_F(TransferTest, DownloadsStreamIntoTheirFile) {
    TempDir data;
    files::ConfinedFolder folder(data.path());
    auto t = HttpTransfer::Download(url("big.bin"), folder.create("ui/big.bin"));
    ASSERT_TRUE(runUntil(w, [&] { return t->isDone(); }));
    EXPECT_TRUE(t->error().empty()) << t->error();
    EXPECT_TRUE(t->text().empty());  // nothing kept in memory
    EXPECT_EQ(t->size(), 300003u);
    std::string whole(300000, 'x');
    whole += "end";
    EXPECT_EQ(files::readText(data / "ui/big.bin"), whole);
    // A failed download leaves the old file and no temporary file.
    server.shortBody("/big.bin", 1000);
    auto failed = HttpTransfer::Download(url("big.bin"), folder.create("ui/big.bin"));
    ASSERT_TRUE(runUntil(w, [&] { return failed->isDone(); }));
    EXPECT_TRUE(failed->isNetworkError());
    EXPECT_EQ(files::readText(data / "ui/big.bin").size(), 300003u);
    std::size_t entries = 0;
    // Each regular file adds 1, so a temporary file left beside the old one would make the count
    // 2.
    for (auto& e : std::filesystem::directory_iterator(data / "ui")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u);
    // Packaged files stream the same way.
    auto local = HttpTransfer::Download(data / "ui/big.bin", folder.create("copy.bin"));
    // No frame has run since the call: a local source is copied before Download returns.
    EXPECT_TRUE(local->isDone());
    EXPECT_EQ(files::readText(data / "copy.bin").size(), 300003u);
}

TEST(TransferAddresses, FilePathsArePercentEncodedForUrls) {
    struct Case {
        const char* path;
        const char* encoded;
    } cases[] = {
        {"ui/icons/a.png", "ui/icons/a.png"}, {"ui/my icon.png", "ui/my%20icon.png"},
        {"a#b?c%d+e", "a%23b%3Fc%25d%2Be"}, {"图/x~_-.png", "%E5%9B%BE/x~_-.png"},
    };
    // Slashes stay, since they separate path segments, and so do the unreserved marks in
    // "x~_-.png". Other characters are encoded byte by byte in UTF-8, which is why the single
    // character in the last case becomes three escapes.
    for (auto& c : cases) EXPECT_EQ(encodeUrlPath(c.path), c.encoded) << c.path;
}

TEST_F(TransferTest, BrokenBodiesAreNetworkErrors) {
    server.shortBody("/big.bin", 1000);  // Content-Length says 300003
    auto shortened = fetch(url("big.bin"));
    EXPECT_TRUE(shortened->isNetworkError());
    EXPECT_FALSE(shortened->error().empty());
    EXPECT_TRUE(shortened->text().empty());

    server.dropMidBody("/big.bin", 1000);
    auto dropped = fetch(url("big.bin"));
    EXPECT_TRUE(dropped->isNetworkError()) << dropped->error();
}

TEST_F(TransferTest, StalledBodyTimesOutSlowBodyArrives) {
    // This stays in force for both halves of the test, so the slow body has to arrive under the
    // same 300 ms limit that ends the stalled one.
    TransferManager::shared().settings.stallTimeoutMs = 300;
    server.stallBody("/big.bin", 1000, 3000);
    auto stalled = fetch(url("big.bin"));
    EXPECT_TRUE(stalled->isNetworkError());
    EXPECT_NE(stalled->error().find("no data received for 300 ms"), std::string::npos) << stalled->error();

    server.slowBody("/big.bin", 100000, 50);  // pauses well under the stall time-out
    auto slow = fetch(url("big.bin"));
    EXPECT_TRUE(slow->error().empty()) << slow->error();
    EXPECT_EQ(slow->size(), 300003u);
}

TEST_F(TransferTest, RefusedConnectionIsANetworkError) {
    int port;
    {
        DevHttpServer gone(site.path());
        port = gone.start();
    }  // nothing listens there now
    auto t = fetch("http://127.0.0.1:" + std::to_string(port) + "/x");
    EXPECT_TRUE(t->isNetworkError());
    EXPECT_FALSE(t->isHttpError());
    EXPECT_FALSE(t->error().empty());
}

TEST_F(TransferTest, ConnectionsToOneHostAreReused) {
    // Each fetch returns once its transfer is done, so the next request finds the connection idle.
    // Transfers started side by side could need several connections, and the count of 1 would not
    // hold.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(fetch(url("Hollowmere/Md5.txt"))->error().empty());
    EXPECT_EQ(server.requestCount("/Hollowmere/Md5.txt"), 5);
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(TransferTest, ReleaseEndsARunningTransfer) {
    server.stallBody("/big.bin", 10, 2000);
    auto t = HttpTransfer::Get(url("big.bin"));
    // A few frames let the transfer get under way, so that the release meets a running one. The
    // checks after it run without another frame: release() itself must finish the transfer and
    // take it off the manager's count.
    w.frames(3);
    t->release();
    EXPECT_TRUE(t->isDone());
    EXPECT_TRUE(t->isNetworkError());
    EXPECT_EQ(TransferManager::shared().runningCount(), 0u);
    w.frames(2);  // pumping after a release is harmless
}

TEST_F(TransferTest, DroppedWithoutReleaseLeavesNothingRunning) {
    server.stallBody("/big.bin", 10, 2000);
    {
        // This pointer is the test's only hold on the transfer. The count of 0 after the scope
        // shows that the manager does not keep a dropped transfer running by itself.
        auto t = HttpTransfer::Get(url("big.bin"));
        w.frames(2);
    }
    EXPECT_EQ(TransferManager::shared().runningCount(), 0u);
}

TEST(LocalTransfers, FilesByUrlAndByPlainPath) {
    TempDir d;
    d.write("StreamingAssets/GameVersion.txt", "v1.0.5");
    World w;
    // The / operator binds tighter than +, so the path is joined first and the scheme put in front
    // of it. The path is absolute, which gives the usual three slashes after "file:".
    for (auto address : {"file://" + d / "StreamingAssets/GameVersion.txt", d / "StreamingAssets/GameVersion.txt"}) {
        auto t = HttpTransfer::Get(address);
        EXPECT_TRUE(t->isDone());  // read at once
        EXPECT_EQ(t->text(), "v1.0.5");
        EXPECT_TRUE(t->error().empty());
    }
    auto missing = HttpTransfer::Get("file://" + d / "nope.txt");
    EXPECT_TRUE(missing->isNetworkError());
    EXPECT_NE(missing->error().find("nope.txt"), std::string::npos);
    EXPECT_TRUE(HttpTransfer::Get(d.path())->isNetworkError());  // a folder
}

// Writes a zip with the given entries. The ASSERT macros return from this helper only, so after a
// failure the calling test still goes on.
void writeZip(const std::string& path, const std::map<std::string, std::string>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (auto& [name, content] : entries) {
        // The final 0 tells libzip not to free the buffer. It does not copy the data either and
        // reads it during zip_close, so the map must stay alive until then; a temporary passed by
        // the caller does, as it lives until the call ends.
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST(LocalTransfers, EntriesOfAZipPackage) {
    TempDir d;
    writeZip(d / "base.apk", {{"assets/StreamingAssets.txt", "a|Md5.txt\n"}, {"assets/ui/icons/a.png", "png"}});
    // The file begins with a zip signature but has no archive structure behind it, so the failure
    // comes from opening the package, not from a missing file.
    d.write("damaged.apk", "PK\x03\x04 this is not a zip");
    auto ok = HttpTransfer::Get("jar:file://" + d / "base.apk" + "!/assets/ui/icons/a.png");
    EXPECT_TRUE(ok->isDone());
    EXPECT_EQ(ok->text(), "png");
    auto ok2 = HttpTransfer::Get("jar:file://" + d / "base.apk" + "!/assets/StreamingAssets.txt");
    EXPECT_EQ(ok2->text(), "a|Md5.txt\n");

    struct Case {
        std::string address, fragment;
    } cases[] = {
        {"jar:file://" + d / "base.apk" + "!/assets/none.txt", "no entry \"assets/none.txt\""},
        {"jar:file://" + d / "damaged.apk" + "!/assets/x", "cannot open package"},
        {"jar:file://" + d / "missing.apk" + "!/assets/x", "cannot open package"},
        {"jar:file://" + d / "base.apk", "needs \"!/\""},
    };
    for (auto& c : cases) {
        auto t = HttpTransfer::Get(c.address);
        EXPECT_TRUE(t->isDone());
        EXPECT_TRUE(t->isNetworkError()) << c.address;
        EXPECT_NE(t->error().find(c.fragment), std::string::npos) << t->error();
    }
}

TEST(TransferAddresses, BadInputGetsAClearError) {
    struct Case {
        const char* address;
        const char* fragment;
    } cases[] = {
        {"", "empty address"},
        {"ftp://host/file", "unsupported address scheme \"ftp\""},
        {"gopher://host/x", "unsupported address scheme \"gopher\""},
        {"http://", "names no host"},
        {"file://", "names no file"},
        {"jar:file://!/x", "names no package"},
        {"jar:file://a.zip!/", "names no entry"},
        {"Md5.txt", "has no scheme and is not an absolute path"},
        {"UpdateFile/1101.txt", "has no scheme and is not an absolute path"},
    };
    World w;
    // A rejected address does not throw: it comes back as a transfer that is already done and
    // holds a network error, so callers handle it like any other failed transfer.
    for (auto& c : cases) {
        auto t = HttpTransfer::Get(c.address);
        EXPECT_TRUE(t->isDone()) << c.address;
        EXPECT_TRUE(t->isNetworkError());
        EXPECT_NE(t->error().find(c.fragment), std::string::npos) << c.address << ": " << t->error();
    }
    // Malformed http URLs reach curl, which refuses them; nothing crashes.
    for (auto* bad : {"http://[::1", "http://exa mple.com/", "http://host:99999/"}) {
        auto t = HttpTransfer::Get(bad);
        // Unlike the cases above, these pass the address parser, so the error may arrive only
        // after some frames.
        ASSERT_TRUE(runUntil(w, [&] { return t->isDone(); })) << bad;
        EXPECT_TRUE(t->isNetworkError()) << bad;
    }
    // Schemes are matched without regard to case, and a "localhost" host in a file address is
    // dropped from the path.
    EXPECT_EQ(parseTransferAddress("FILE:///x").kind, TransferAddress::Kind::File);
    EXPECT_EQ(parseTransferAddress("file://localhost/etc/x").path, "/etc/x");
    EXPECT_EQ(parseTransferAddress("HTTPS://h/x").kind, TransferAddress::Kind::Http);
}

}  // namespace
}  // namespace hm
