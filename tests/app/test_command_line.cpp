// The hollowmere executable as a user runs it: help, the platform of the demo, a phone start
// against a server of one's own in real time, and what the demo leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "tools/dev_server/dev_http_server.h"

extern char** environ;

namespace hm {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The executable running with its output (stdout and stderr) read line by line.
class Executable {
public:
    explicit Executable(std::vector<std::string> args, const std::string& cwd = "") {
        args.insert(args.begin(), HM_HOLLOWMERE_EXE);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        if (posix_spawn(&pid_, HM_HOLLOWMERE_EXE, &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~Executable() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_) std::fclose(out_);
    }
    // Reads lines until one holds the fragment (true) or the output ends (false).
    bool readUntil(const std::string& fragment) {
        char line[4096];
        while (std::fgets(line, sizeof line, out_)) {
            output += line;
            if (std::string(line).find(fragment) != std::string::npos) return true;
        }
        return false;
    }
    // Reads the rest of the output and waits for the exit; returns the exit status.
    int finish() {
        readUntil("\x01never");
        return wait();
    }
    void signal(int sig) { ::kill(pid_, sig); }

    std::string output;

private:
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid_ = 0;
    std::FILE* out_ = nullptr;
};

TEST(CommandLine, HelpShowsTheDefaults) {
    Executable help({"--help"});
    EXPECT_EQ(help.finish(), 0);
    for (auto* fragment : {"--fps FLOAT:POSITIVE=30", "--frames UINT=0", "--platform TEXT=windows-player",
                           "--reachability INT:INT in [0 - 2]=2", "--writable-folder TEXT=/", "simulated install"})
        EXPECT_NE(help.output.find(fragment), std::string::npos) << fragment << "\n" << help.output;
}

TEST(CommandLine, ThePlatformBeforeDemoIsTheDemosPlatform) {
    Executable iphone({"--platform", "iphone", "demo", "--max-frames", "1"});
    EXPECT_TRUE(iphone.readUntil("demo: iphone start")) << iphone.output;
    iphone.finish();
    for (auto args : {std::vector<std::string>{"--platform", "windows-player", "demo"},
                      std::vector<std::string>{"--platform", "iphone", "demo", "--platform", "android"},
                      std::vector<std::string>{"--platform", "toaster"}}) {
        Executable refused(args);
        EXPECT_NE(refused.finish(), 0) << refused.output;
        EXPECT_NE(refused.output.find("platform"), std::string::npos) << refused.output;
    }
}

// A phone start outside the demo: any update server, a data folder of one's choosing, in real
// time until the terminal closes. Nothing appears in the working directory.
TEST(CommandLine, APhoneStartAgainstAnyServerRunsUntilTheTerminalCloses) {
    test::TempDir site, writable, cwd;
    fs::copy(HM_EXAMPLE_SERVER_DIR, site.path(), fs::copy_options::recursive);
    site.write("Hollowmere/res/VersionManage.txt", "1|v1.0.0|1");  // nothing newer
    DevHttpServer server(site.path());
    server.start();
    Executable phone({"--platform", "android", "--web-url", server.baseUrl(), "--writable-folder", writable.path(), "--fps",
               "200"},
              cwd.path());
    ASSERT_TRUE(phone.readUntil("InitGame")) << phone.output;
    phone.signal(SIGHUP);
    EXPECT_EQ(phone.finish(), 0) << phone.output;
    EXPECT_TRUE(fs::exists(writable / "hollowmere/GameVersion.txt"));
    EXPECT_TRUE(fs::is_empty(cwd.path()));
}

TEST(CommandLine, TheDemoRemovesItsFolderAndEndsPromptly) {
    Executable demo({"demo"});
    ASSERT_TRUE(demo.readUntil("data folder ")) << demo.output;
    auto at = demo.output.rfind("data folder ");
    std::string folder = demo.output.substr(at + 12, demo.output.find('\n', at) - at - 12);
    ASSERT_TRUE(demo.readUntil("InitGame")) << demo.output;
    auto moduleRan = Clock::now();
    EXPECT_EQ(demo.finish(), 0) << demo.output;
    // The demo runs on a fast clock: once the module runs, only the wind-down is left, and it
    // does not wait for kept-alive connections to time out.
    EXPECT_LT(Clock::now() - moduleRan, std::chrono::seconds(3));
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

}  // namespace
}  // namespace hm
