// Transfers of files that are small by nature (signatures, the signed index) stop at their limit
// while the bytes arrive, announced or not; a redirect to plain http is refused with that reason.
#include <gtest/gtest.h>

#include <httplib.h>

#include <thread>

#include "platform/transfer/http_transfer.h"
#include "platform/transfer/transfer_manager.h"
#include "support/transfer_wait.h"
#include "support/world.h"

namespace hm {
namespace {

// An HTTP server on the loopback address with its own thread. The constructor returns once the
// server is running, so a test can send requests straight away.
struct LocalServer {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    LocalServer() {
        server.Get("/announced.sig", [](const httplib::Request&, httplib::Response& res) {
            // A body of 8 MiB whose length is sent in the header, 128 times the limit the test
            // sets.
            res.set_content(std::string(8u << 20, '0'), "text/plain");
        });
        server.Get("/unannounced.sig", [](const httplib::Request&, httplib::Response& res) {
            // Chunked sending carries no total length, so the client can notice the excess just by
            // counting. The stream would go on to 100 MiB in pieces of 16384 bytes; the fourth
            // piece reaches 65536 and the fifth passes it.
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= (std::size_t{100} << 20)) return sink.done(), true;
                const std::string piece(16384, '0');
                return sink.write(piece.data(), piece.size());
            });
        });
        server.Get("/small.sig", [](const httplib::Request&, httplib::Response& res) { res.set_content("abc", "text/plain"); });
        // Captures this because the port is not known until the bind below; it is read when a
        // request arrives.
        server.Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(port) + "/small.sig", 302);
        });
        // Binding happens before the thread starts, so port is set before a request can be served.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        // Client connections are closed before the server stops. The join comes last, since
        // listen_after_bind returns after stop, and a thread still joinable at destruction would
        // end the program.
        TransferManager::shared().closeConnections();
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

// A limit of 0 picks the overload without a limit. The World here just drives the frames until the
// transfer is done; the shared pointer keeps the result usable after it is gone.
std::shared_ptr<HttpTransfer> fetch(const std::string& address, std::uint64_t limit) {
    test::World w;
    auto t = limit ? HttpTransfer::Get(address, limit) : HttpTransfer::Get(address);
    EXPECT_TRUE(test::runUntil(w, [&] { return t->isDone(); })) << address;
    return t;
}

TEST(SmallTransfers, StopAtTheirLimitWhileTheBytesArrive) {
    LocalServer s;
    for (const char* path : {"/announced.sig", "/unannounced.sig"}) {
        SCOPED_TRACE(path);
        auto t = fetch(s.url(path), 65536);
        EXPECT_TRUE(t->isNetworkError());
        EXPECT_NE(t->error().find("larger than the limit of 65536 bytes"), std::string::npos) << t->error();
        EXPECT_LE(t->size(), 65536u);  // never held beyond the limit
    }
    // The same limit leaves a body below it untouched.
    auto ok = fetch(s.url("/small.sig"), 65536);
    EXPECT_EQ(ok->error(), "");
    EXPECT_EQ(ok->text(), "abc");
}

TEST(SmallTransfers, ARedirectToPlainHttpSaysTheClientFollowsHttpsOnly) {
    LocalServer s;
    auto t = fetch(s.url("/moved"), 0);
    EXPECT_TRUE(t->isNetworkError());
    EXPECT_NE(t->error().find("follows redirects to https only"), std::string::npos) << t->error();
    // The error also names the status of the refused answer, so the message tells which redirect
    // was met.
    EXPECT_NE(t->error().find("302"), std::string::npos) << t->error();
}

}  // namespace
}  // namespace hm
