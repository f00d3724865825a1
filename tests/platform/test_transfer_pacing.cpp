// Transfers keep moving between frames: a transfer is handed to libcurl when it is created and
// the frame loop's wait for the next frame is spent on the transfers' sockets, so a stepwise task
// that fetches files one after the other needs one frame per small file, and a large file does
// not wait for frames at all.
#include <gtest/gtest.h>

#include "platform/scene/component.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/transfer_manager.h"
#include "support/temp_dir.h"
#include "support/world.h"
#include "tools/dev_server/dev_http_server.h"

namespace hm {
namespace {

using Clock = std::chrono::steady_clock;

struct Pacing : ::testing::Test {
    test::TempDir site;
    DevHttpServer server{site.path()};
    test::World w;
    static constexpr int kFiles = 20;

    Pacing() {
        for (int i = 0; i < kFiles; ++i) site.write("f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
        site.write("large.bin", std::string(8 << 20, 'x'));
        server.start();
    }
    ~Pacing() override { TransferManager::shared().closeConnections(); }

    // A frame, then the wait for the next one as the real-time loop spends it, cut short when a
    // transfer finishes so the test never waits for time it does not need.
    void frameThenWait() {
        w.frame();
        TransferManager::shared().waitAndPump(Clock::now() + std::chrono::seconds(10), true);
    }
};

TEST_F(Pacing, OneFramePerSmallFileFetchedOneAfterTheOther) {
    struct Fetcher : Component {
        std::string base, got;
        Task fetchAll() {
            for (int i = 0; i < kFiles; ++i) {
                auto t = HttpTransfer::Get(base + "f" + std::to_string(i) + ".txt");
                co_await *t;
                got += t->text() + ";";
            }
        }
    };
    auto* f = w.scene.createNode("fetcher")->addComponent<Fetcher>();
    f->base = server.baseUrl();
    TaskHandle h = f->startTask(f->fetchAll());  // the first transfer is sent here
    int frames = 0;
    while (h.running() && frames < 10 * kFiles) {
        TransferManager::shared().waitAndPump(Clock::now() + std::chrono::seconds(10), true);
        w.frame();
        ++frames;
    }
    EXPECT_FALSE(h.running());
    EXPECT_EQ(frames, kFiles);  // each file arrives in the wait and is taken up by the next frame
    EXPECT_EQ(f->got.substr(0, 14), "file 0;file 1;");
}

TEST_F(Pacing, ALargeFileArrivesWhileTheLoopWaits) {
    auto t = HttpTransfer::Get(server.baseUrl() + "large.bin");
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!t->isDone() && Clock::now() < deadline) TransferManager::shared().waitAndPump(deadline, true);
    ASSERT_TRUE(t->isDone());
    EXPECT_TRUE(t->error().empty()) << t->error();
    EXPECT_EQ(t->size(), std::size_t{8} << 20);
}

TEST_F(Pacing, WithoutTransfersTheWaitSleepsUntilItsDeadline) {
    auto start = Clock::now();
    TransferManager::shared().waitAndPump(start + std::chrono::milliseconds(20));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace hm
