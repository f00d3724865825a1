// async and await in module code: what an await started on the main thread leaves to run later
// runs on the main thread between frames (host calls after it succeed), host waits follow the
// frame clock, the host's operations can be awaited, and a failure after an await is reported
// while the client goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "network/network.h"
#include "platform/transfer/transfer_manager.h"
#include "scripthost/desktop_start.h"
#include "scripthost/main_thread_context.h"
#include "scripthost/script_runtime.h"
#include "support/game_server_peers.h"
#include "support/temp_dir.h"
#include "tools/dev_server/dev_http_server.h"

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

struct ScopedEnv {
    const char* name;
    ScopedEnv(const char* n, const std::string& value) : name(n) { setenv(n, value.c_str(), 1); }
    ~ScopedEnv() { unsetenv(name); }
};

TEST(AsyncModule, AwaitsResumeOnTheMainThreadAndFailuresAreReported) {
    test::TempDir site;
    site.write("greeting.txt", "hello from 127.0.0.1");
    DevHttpServer server{site.path()};
    server.start();
    ScopedEnv url("HM_ASYNC_URL", server.baseUrl() + "greeting.txt");
    Desktop d(testModule("Async"));
    EXPECT_TRUE(d.logged("context installed True"));
    const std::vector<const char*> lines = {
        "next frame 1 main True",  // one frame later, on the main thread
        "delay waited True True main True",  // 500 ms of frame time, not more
        "delay in seconds main True",
        "task run 42 main True",  // back from the thread pool
        "task delay main True",  // back from the runtime's timer
        "transfer True 'hello from 127.0.0.1' main True",
        "refused transfer True main True",
        "bundle True main True",  // a refused load gives null
        "yields took 10 frames main True",  // each yield waits for a frame
        "still running main True",
        "off the main thread: Host waits are made on the main thread",
        "no number: Host.Delay: the number of seconds is not a number"
    };
    // The async methods wait on different clocks (frames, the runtime's timer, the server): all
    // lines come, in an order of their own.
    d.run([&] { return std::all_of(lines.begin(), lines.end(), [&](const char* l) { return d.logged(l); }); });
    for (const char* line : lines) EXPECT_TRUE(d.logged(line)) << line;
    // The exception thrown after the await is a script failure naming the async method; the
    // frames and the other async methods went on.
    EXPECT_EQ(d.count("Hollowmere_HotFix.Game.GameStart.Fails (after an await)"), 1);
    EXPECT_TRUE(d.logged("boom after await"));
    EXPECT_FALSE(d.logged("InvalidOperationException: Hollowmere.Host"));  // no host call was refused
    TransferManager::shared().closeConnections();  // the server need not wait for a kept-alive one
}

TEST(AsyncModule, ASessionRequestCanBeAwaited) {
    test::GameServerPeers peers;
    ScopedEnv session("HM_ASYNC_SESSION", "1");
    Desktop d(testModule("Async"));
    EXPECT_TRUE(d.run([&] { return d.logged("session answer chat.echo hi main True"); }));
}

// A faulted task that nobody awaits is reported when it is collected, also while the module's
// entry still runs (the report's subscription is made before the first finalizer of the domain).
TEST(AsyncModule, AFaultedTaskNobodyAwaitedIsReportedWhenCollected) {
    ScopedEnv unobserved("HM_ASYNC_UNOBSERVED", "1");
    Desktop d(testModule("Async"));
    ASSERT_TRUE(d.run([&] { return d.logged("collected later"); }));
    auto lineOf = [&](const std::string& fragment) {
        const auto& lines = d.client->log->lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(fragment) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    for (std::string when : {"in InitGame", "later"}) {
        const int report = lineOf("System.InvalidOperationException: dropped " + when);
        ASSERT_GE(report, 0) << when;
        EXPECT_NE(d.client->log->lines()[report].text.find("(a task nobody awaited) failed"), std::string::npos) << when;
        EXPECT_LT(report, lineOf("collected " + when)) << when;  // reported by the collection itself
    }
}

// An answer's callback is called directly: an abort of the main thread in it (here the module's
// own) fails that callback, and the client goes on.
TEST(AsyncModule, AnAbortInAnAnswersCallbackEndsInTheCall) {
    test::GameServerPeers peers;
    ScopedEnv session("HM_ASYNC_SESSION", "3");
    Desktop d(testModule("Async"));
    EXPECT_TRUE(d.run([&] { return d.logged("frames went on after the callback main True"); }));
    EXPECT_TRUE(d.logged("aborting in an answer's callback"));
    EXPECT_TRUE(d.logged("failed: System.Threading.ThreadAbortException"));
    EXPECT_FALSE(d.logged("found no handler on the main thread"));
}

// A request the session cannot answer any more ends its task with a failure, on the main thread,
// instead of leaving the module's await waiting for ever.
TEST(AsyncModule, AnAwaitedRequestFailsWhenTheSessionEnds) {
    test::GameServerPeers peers([](const std::string& route, const nlohmann::json&) {
        return route == "chat.hold" ? nlohmann::json() : nlohmann::json{{"code", 200}};
    });
    auto& connector = peers.connector;
    ScopedEnv session("HM_ASYNC_SESSION", "2");
    Desktop d(testModule("Async"));
    EXPECT_TRUE(d.run([&] {
        for (const auto& r : connector.received())
            if (r.route == "chat.hold") connector.closeAll();
        return d.logged("late request:");
    }));
    EXPECT_TRUE(d.logged("held request: RequestAsync: the session ended before the answer to chat.hold main True"));
    EXPECT_TRUE(d.logged("late request: RequestAsync: the session ended before the answer to chat.late main True"));
    EXPECT_FALSE(d.logged("held request answered"));
}

// The pump belongs to its module: a second load pumps the new domain, and the old one's pump
// removes itself.
TEST(AsyncModule, EachLoadHasOnePumpOfItsOwn) {
    Desktop d(testModule("Async"));
    d.client->world->frames(2);
    Node* launcher = AppStart::instance->node();
    auto pumps = launcher->getComponents<MainThreadContextPump>();
    ASSERT_EQ(pumps.size(), 1u);
    EXPECT_TRUE(ScriptDomain::live(pumps[0]->generation()));
    installMainThreadContext(*ScriptDomain::current(), *launcher);  // the same generation again
    EXPECT_EQ(launcher->getComponents<MainThreadContextPump>().size(), 1u);
}

}  // namespace
}  // namespace hm
