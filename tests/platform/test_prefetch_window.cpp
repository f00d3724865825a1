// Downloads fetched ahead of their turn: a held download's checked file waits in its temporary
// file until commitHeld() renames it, and goes without a trace when it is released instead; the
// window starts no more than its depth, never two for one key, and releases what is not taken.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/confined_folder.h"
#include "platform/system/files.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/prefetch_window.h"
#include "platform/transfer/transfer_manager.h"
#include "support/temp_dir.h"
#include "support/transfer_wait.h"
#include "tools/dev_server/dev_http_server.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
}

TEST(HeldDownload, WaitsInItsTemporaryFileUntilCommittedOrReleased) {
    TempDir site, data;
    const std::string big(std::size_t{3} << 20, 'b');
    site.write("small.bin", "small");
    site.write("big.bin", big);
    DevHttpServer server(site.path());
    server.start();
    test::World w;
    files::ConfinedFolder folder(data.path());
    struct Case {
        const char* what;
        const char* name;
        bool resumable;
        bool refuse;  // the content check says no
        bool commit;  // committed, or released
    } cases[] = {
        {"small, committed", "small.bin", false, false, true},
        {"small, released", "small.bin", false, false, false},
        {"large resumable, committed", "big.bin", true, false, true},
        {"large resumable, released", "big.bin", true, false, false},
        {"refused by its check", "small.bin", false, true, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpTransfer::ContentCheck check = [&](std::uint64_t, const std::string&) {
            return c.refuse ? std::string("not the listed file") : std::string();
        };
        auto t = HttpTransfer::DownloadHeld(server.baseUrl() + c.name, c.resumable ? folder.resume(c.name) : folder.create(c.name),
                                            check);
        ASSERT_TRUE(test::runUntil(w, [&] { return t->isDone(); }, 20));
        EXPECT_FALSE(files::exists(data / c.name)) << "in place before its turn";
        if (c.refuse) {
            EXPECT_TRUE(t->isContentRefused());
            t->commitHeld();
            EXPECT_FALSE(files::exists(data / c.name));
        } else {
            EXPECT_EQ(t->error(), "");
            EXPECT_EQ(namesIn(data.path()).size(), 1u);  // the held file
            if (c.commit) {
                t->commitHeld();
                EXPECT_EQ(t->error(), "");
                EXPECT_EQ(files::readText(data / c.name), c.name == std::string("big.bin") ? big : "small");
                files::removeFile(data / c.name);
            } else {
                t->release();
            }
        }
        t.reset();
        if (c.resumable && !c.commit) {
            // Kept as a kill keeps it, for the next attempt to go on from: never at the target.
            for (auto& n : namesIn(data.path())) EXPECT_TRUE(files::isPartialName(n)) << n;
            for (auto& n : namesIn(data.path())) files::removeFile(data / n);
        }
        EXPECT_EQ(namesIn(data.path()), std::vector<std::string>{}) << "a trace left";
    }
    TransferManager::shared().closeConnections();
}

TEST(PrefetchWindow, StartsUpToItsDepthOncePerKeyAndReleasesWhatIsNotTaken) {
    TempDir site;
    for (int i = 0; i < 6; ++i) site.write("f" + std::to_string(i), "file " + std::to_string(i));
    DevHttpServer server(site.path());
    server.start();
    int started = 0;
    auto get = [&](int i) {
        return [&, i] {
            ++started;
            return HttpTransfer::Get(server.baseUrl() + "f" + std::to_string(i));
        };
    };
    std::shared_ptr<HttpTransfer> dropped;
    {
        PrefetchWindow window(3);
        EXPECT_EQ(window.take("f0"), nullptr);          // nothing ahead: the step fetches its own
        EXPECT_FALSE(window.offer("f0", get(0)));       // the step's own key
        EXPECT_TRUE(window.offer("f1", get(1)));
        EXPECT_FALSE(window.offer("f1", get(1)));       // once per key
        EXPECT_TRUE(window.offer("f2", get(2)));
        EXPECT_FALSE(window.offer("f9", [] { return std::shared_ptr<HttpTransfer>(); }));  // nothing started
        EXPECT_TRUE(window.offer("f3", get(3)));
        EXPECT_FALSE(window.offer("f4", get(4)));       // the depth is reached
        EXPECT_EQ(started, 3);
        auto t = window.take("f1");
        ASSERT_NE(t, nullptr);
        test::World w;
        ASSERT_TRUE(test::runUntil(w, [&] { return t->isDone(); }, 20));
        EXPECT_EQ(t->text(), "file 1");
        EXPECT_TRUE(window.room());
        window.drop("f2");
        EXPECT_FALSE(window.holds("f2"));
        EXPECT_EQ(window.ahead(), 1u);
    }
    EXPECT_EQ(TransferManager::shared().runningCount(), 0u);  // what was not taken is released
    TransferManager::shared().closeConnections();
}

}  // namespace
}  // namespace hm
