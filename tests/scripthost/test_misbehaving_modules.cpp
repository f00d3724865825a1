// Modules that misbehave at run time, each run as the client does it (the executable with the
// module beside its data path): whatever the module does, the client stays a process that ends
// when asked and reports what went wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scripthost/desktop_start.h"
#include "support/executable.h"
#include "support/temp_dir.h"

namespace hm::test {
namespace {

// The module's folder beside <tmp>/Assets, and a writable folder of the run's own.
struct ModuleRun {
    TempDir dir;
    explicit ModuleRun(const char* module) {
        std::filesystem::create_directories(dir / "Hollowmere_HotFix");
        std::filesystem::create_directories(dir / "Assets");
        std::filesystem::copy_file(testModule(module) + "/Hollowmere_HotFix.dll", dir / "Hollowmere_HotFix/Hollowmere_HotFix.dll");
    }
    std::vector<std::string> args(std::vector<std::string> more) const {
        std::vector<std::string> a = {"--app-data", dir / "Assets", "--writable-folder", dir / "writable", "--fps", "100"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

int count(const std::string& text, const std::string& fragment) {
    int n = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

struct Case {
    const char* mode;
    std::vector<std::string> args;
    std::vector<std::string> expected;
    std::vector<std::string> anyOf = {};  // at least one of these, where either outcome is right
};

TEST(MisbehavingModules, TheClientStaysUpAndSaysWhatWentWrong) {
    const std::vector<Case> cases = {
        {"spin-init", {"--frames", "20", "--script-time-limit", "1"},
         {"script host: Hollowmere_HotFix.Game.GameStart.InitGame has not returned after 1 s; the call is interrupted"}},
        // The heap cases untimed: on a loaded machine filling 256 MiB may take longer than a time limit.
        // Blocks of 16 MiB: the runtime refuses the block that does not fit, and the module catches
        // that; or the collection before it finds the heap past the guard, and the call is stopped.
        {"alloc", {"--frames", "20", "--script-heap-limit", "256", "--script-time-limit", "0"}, {},
         {"caught OutOfMemoryException after", "Hollowmere_HotFix.Game.GameStart.InitGame has filled the script heap to"}},
        {"alloc-small", {"--frames", "20", "--script-heap-limit", "256", "--script-time-limit", "0"},
         {"Hollowmere_HotFix.Game.GameStart.InitGame has filled the script heap to"}},
        // Under a small cap a nursery's worth of small objects is a large share of what is left:
        // a call is stopped at the collection that takes the heap past the guard, not a poll later.
        {"alloc-small", {"--frames", "20", "--script-heap-limit", "32", "--script-time-limit", "0"},
         {"Hollowmere_HotFix.Game.GameStart.InitGame has filled the script heap to", " MiB of its 32 MiB cap; the call is interrupted"}},
        {"threads", {"--frames", "20"},
         {"thread: Node.CreateChild was called from another thread: the host is reached from the main thread only",
          "task: Log.Info was called from another thread", "pool: HostObject.Alive was called from another thread"}},
        {"thread-throws", {"--frames", "20"},
         {"(on a script thread) failed: System.InvalidOperationException: a script thread broke"}},
        {"pool-throws", {"--frames", "20"},
         {"(on a thread-pool item) failed: System.InvalidOperationException: a pool item broke"}},
        {"finalizer-throws", {"--frames", "40"},
         {"Hollowmere_HotFix.Game.Throwing.Finalize (on a finalizer) failed: System.InvalidOperationException: a "
          "finalizer broke"}},
        {"destroyed-text", {"--frames", "20"}, {"the destroyed text raised"}},
        {"nan-wait", {"--frames", "20"}, {"WaitSeconds: the number of seconds is not a number"}},
        {"spin-await", {"--frames", "40", "--script-time-limit", "1"},
         {"spinning after an await",
          "script host: Hollowmere.Host.MainThreadContext.RunPending has not returned after 1 s; the call is interrupted",
          "Hollowmere_HotFix.Game.GameStart.SpinAfterAwait (after an await) failed: System.Threading.ThreadAbortException",
          "the continuations go on"}},
    };
    for (const auto& c : cases) {
        ModuleRun run("Misbehaving");
        setenv("HM_MISBEHAVE", c.mode, 1);
        Executable client(run.args(c.args));
        const int status = client.finish();
        unsetenv("HM_MISBEHAVE");
        EXPECT_EQ(status, 0) << c.mode << "\n" << client.output;
        EXPECT_NE(client.output.find("hollowmere: ran " + c.args[1] + " frames"), std::string::npos)
            << c.mode << "\n" << client.output;
        for (const auto& e : c.expected) EXPECT_NE(client.output.find(e), std::string::npos) << c.mode << ": " << e << "\n" << client.output;
        if (!c.anyOf.empty()) {
            EXPECT_TRUE(std::any_of(c.anyOf.begin(), c.anyOf.end(),
                                    [&](const std::string& e) { return client.output.find(e) != std::string::npos; }))
                << c.mode << "\n" << client.output;
        }
        EXPECT_EQ(client.output.find("FATAL"), std::string::npos) << c.mode;
        EXPECT_EQ(client.output.find("found no handler on the main thread"), std::string::npos) << c.mode;
        // The host reports an unhandled exception itself, once; the runtime's own text of it is not logged.
        EXPECT_EQ(client.output.find("Unhandled Exception:"), std::string::npos) << c.mode << "\n" << client.output;
        // The garbage an interrupted call leaves in the heap is not charged to the calls after it.
        EXPECT_LE(count(client.output, "has filled the script heap"), 1) << c.mode << "\n" << client.output;
        EXPECT_EQ(client.output.find("text set on a destroyed node"), std::string::npos) << c.mode;
        EXPECT_EQ(client.output.find("the NaN wait ended"), std::string::npos) << c.mode;
    }
}

// The main thread runs the frames: an abort of it (the watchdog's interruption, or script code's
// own) never leaves a process without it. Where the runtime contains the abort the call fails and
// the client goes on; where it cannot, the client says so and ends with status 1; never a process
// that does not end.
TEST(MisbehavingModules, TheMainThreadNeverEndsWhileTheProcessLives) {
    struct Ending {
        const char* mode;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> expected;
    };
    const std::vector<Ending> cases = {
        // An interruption of OnFrame, a direct call, ends in the call, which fails; the frames go on.
        {"abort-frame", {}, 0, {"Ticker.OnFrame failed: System.Threading.ThreadAbortException", "hollowmere: ran 20 frames"}},
        {"abort-finally", {}, 0, {"aborting in a finally", "Ticker.OnFrame failed: System.Threading.ThreadAbortException",
                                  "hollowmere: ran 20 frames"}},
        {"spin-frame", {"--script-time-limit", "1"}, 0,
         {"Ticker.OnFrame has not returned after 1 s; the call is interrupted",
          "Ticker.OnFrame failed: System.Threading.ThreadAbortException", "hollowmere: ran 20 frames"}},
        {"abort-destroy", {}, 0, {"Ticker.OnDestroy failed: System.Threading.ThreadAbortException", "hollowmere: ran 20 frames"}},
        // The abort ends InitGame, through the host's frames of AddComponent (not past them): the
        // calls after it are still watched.
        {"abort-create", {"--script-time-limit", "1"}, 0,
         {"aborting in OnCreate", "task of AppStart failed: System.InvalidOperationException: System.Threading.ThreadAbortException",
          "SpinLater.MoveNext has not returned after 1 s; the call is interrupted", "hollowmere: ran 20 frames"}},
        {"abort-init", {}, 0, {"ThreadAbortException", "hollowmere: ran 20 frames"}},
        {"abort-task", {}, 0, {"AbortLater failed: System.Threading.ThreadAbortException", "hollowmere: ran 20 frames"}},
        {"abort-await", {}, 0, {"(after an await) failed: System.Threading.ThreadAbortException", "hollowmere: ran 20 frames"}},
        {"throw-finally", {}, 0, {"Ticker.OnFrame failed: System.InvalidOperationException: from a finally",
                                  "hollowmere: ran 20 frames"}},
    };
    for (const auto& c : cases) {
        ModuleRun run("Misbehaving");
        setenv("HM_MISBEHAVE", c.mode, 1);
        std::vector<std::string> args = {"--frames", "20"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Executable client(run.args(args));
        unsetenv("HM_MISBEHAVE");
        // Bounded: a process whose main thread has gone never ends by itself (-1).
        const int status = client.finish(std::chrono::seconds(60));
        EXPECT_EQ(status, c.status) << c.mode << "\n" << client.output;
        for (const auto& e : c.expected) EXPECT_NE(client.output.find(e), std::string::npos) << c.mode << ": " << e << "\n" << client.output;
        EXPECT_EQ(client.output.find("FATAL"), std::string::npos) << c.mode;
        EXPECT_EQ(client.output.find("found no handler on the main thread"), std::string::npos) << c.mode;
    }
}

// A failure whose text changes every frame is still one failure of one method, counted.
TEST(MisbehavingModules, AChangingFailureIsCountedPerMethod) {
    ModuleRun run("Misbehaving");
    setenv("HM_MISBEHAVE", "messages", 1);
    Executable client(run.args({"--frames", "300"}));
    const int status = client.finish();
    unsetenv("HM_MISBEHAVE");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(client.output, "Hollowmere_HotFix.Game.Ticker.OnFrame failed: "), 3) << client.output;
}

// SIGTERM and SIGINT end the process within two seconds, also while a script call spins where
// the runtime cannot interrupt it, with the status of a process ended by that signal.
TEST(MisbehavingModules, ASignalEndsTheClientWhileScriptCodeSpins) {
    for (int sig : {SIGTERM, SIGINT}) {
        ModuleRun run("Misbehaving");
        setenv("HM_MISBEHAVE", "spin-frame-catch", 1);
        Executable client(run.args({"--script-time-limit", "0"}));
        unsetenv("HM_MISBEHAVE");
        ASSERT_TRUE(client.readUntil("spinning in OnFrame"));
        const auto sent = std::chrono::steady_clock::now();
        client.signal(sig);
        const int status = client.finish();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        EXPECT_EQ(status, 128 + sig);
        EXPECT_LT(took, 2.0);
    }
}

TEST(MisbehavingModules, AnInstanceEntryIsNamed) {
    ModuleRun run("InstanceEntry");
    Executable client(run.args({"--frames", "10"}));
    EXPECT_EQ(client.finish(), 0);
    EXPECT_NE(client.output.find("Hollowmere_HotFix.Game.GameStart.InitGame is not static"), std::string::npos)
        << client.output;
    EXPECT_EQ(client.output.find("an instance InitGame ran"), std::string::npos);
}

}  // namespace
}  // namespace hm::test
