// Downloads whose files are written on the writer thread: a failed write or rename is an error,
// never a success; and a large file cut short (the process killed at 90 %) is resumed against
// nginx with a range guarded by its validator, fetched whole again when the server ignores
// ranges or its file changed, and refused whole when the resumed file is not the listed one.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/confined_folder.h"
#include "platform/system/files.h"
#include "platform/system/signature.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/transfer_manager.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"
#include "support/transfer_wait.h"
#include "tools/dev_server/dev_http_server.h"

extern char** environ;

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::runUntil;
using test::TempDir;

std::string pattern(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 4093 + static_cast<std::size_t>(seed)) & 0xff);
    return s;
}

// What a folder holds besides its target files: partial files, notes, temporary files.
std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) {
        std::string n = e.path().filename().string();
        if (files::isPartialName(n) || files::isTemporaryName(n)) names.push_back(n);
    }
    return names;
}

TEST(DownloadWrites, AFailedWriteOrRenameIsAnErrorNotASuccess) {
    TempDir site, data;
    site.write("big.bin", pattern(std::size_t{2} << 20, 1));
    DevHttpServer server(site.path());
    server.start();
    test::World w;
    files::ConfinedFolder folder(data.path());
    struct Case {
        const char* what;
        std::function<void()> arrange, undo;
        const char* says;
    };
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    Case cases[] = {
        // A full disk: the file may grow no further than 256 KiB.
        {"a full disk",
         [&] {
             ::signal(SIGXFSZ, SIG_IGN);
             rlimit small = saved;
             small.rlim_cur = 256 << 10;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { ::setrlimit(RLIMIT_FSIZE, &saved); }, "cannot write"},
        // The rename at the end fails: a folder stands at the target.
        {"a folder at the target", [&] { fs::create_directories(data / "big.bin/inside"); },
         [&] { fs::remove_all(data / "big.bin"); }, "cannot replace"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        auto t = HttpTransfer::Download(server.baseUrl() + "big.bin", folder.resume("big.bin"));
        bool done = runUntil(w, [&] { return t->isDone(); });
        c.undo();
        ASSERT_TRUE(done);
        EXPECT_TRUE(t->isNetworkError());
        EXPECT_NE(t->error().find(c.says), std::string::npos) << t->error();
        EXPECT_FALSE(files::isFile(data / "big.bin"));
        EXPECT_EQ(leftovers(data.path()), std::vector<std::string>{});
        t->release();
    }
    TransferManager::shared().closeConnections();
}

// A child process of this test binary downloads until 90 % of the file has arrived and kills
// itself, leaving the partial file and its note as a kill leaves them.
TEST(ResumeChild, DownloadsUntilKilledAtNinetyPercent) {
    const char* url = std::getenv("HM_RESUME_URL");
    const char* folder = std::getenv("HM_RESUME_DATA");
    if (!url || !folder) GTEST_SKIP() << "run by the resume tests as their killed download";
    auto t = HttpTransfer::Download(url, files::ConfinedFolder(folder).resume("big.bin"));
    const std::size_t whole = std::strtoull(std::getenv("HM_RESUME_SIZE"), nullptr, 10);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!t->isDone() && std::chrono::steady_clock::now() < end) {
        // Killed once 90 % is on disk (what arrived may be ahead of what the writer has written).
        std::uintmax_t onDisk = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec))
            if (e.is_regular_file(ec)) onDisk = std::max(onDisk, e.file_size(ec));
        if (onDisk * 10 >= whole * 9) ::raise(SIGKILL);
        TransferManager::shared().waitAndPump(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
    }
    FAIL() << "the download was not killed: " << t->error();
}

class Resume : public ::testing::Test {
protected:
    static constexpr std::size_t kSize = std::size_t{8} << 20;
    TempDir site, prefix, data;
    test::NginxServer nginx{prefix.path()};
    unsigned short port = 0;
    std::string content = pattern(kSize, 1);
    test::World w;

    void SetUp() override {
        if (test::NginxServer::binary().empty()) GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs nginx-light)";
        site.write("res/big.bin", content);
        ::chmod(site.path().c_str(), 0755);
        ::chmod((site / "res").c_str(), 0755);
        ::chmod((site / "res/big.bin").c_str(), 0644);
        bool up = false;
        for (int attempt = 0; attempt < 3 && !up; ++attempt) {
            port = test::freeLoopbackPort();
            std::ostringstream s;
            // /slow/ takes about a second for the file, so the killed child sees the 90 % mark
            // before the end even when the machine is loaded and the child waits for a core.
            s << "  log_format bytes '$uri $status $body_bytes_sent';\n"
              << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << site.path() << ";\n"
              << "    access_log " << prefix.path() << "/bytes.log bytes;\n"
              << "    location /slow/ { alias " << site.path() << "/res/; limit_rate 8m; }\n"
              << "    location /norange/ { alias " << site.path() << "/res/; max_ranges 0; }\n  }\n";
            up = nginx.start(s.str(), {port});
        }
        ASSERT_TRUE(up) << nginx.errorLog();
    }
    void TearDown() override { TransferManager::shared().closeConnections(); }

    std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + "/" + path; }

    void killAtNinetyPercent() {
        const std::string u = url("slow/big.bin"), size = std::to_string(kSize);
        std::vector<std::string> env = {"HM_RESUME_URL=" + u, "HM_RESUME_DATA=" + data.path(), "HM_RESUME_SIZE=" + size};
        for (char** e = environ; *e; ++e) env.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=ResumeChild.*";
        char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the download ended otherwise";
        ASSERT_EQ(leftovers(data.path()).size(), 2u) << "the partial file and its note";
    }

    // The bytes nginx sent for the latest request.
    std::uint64_t lastBodyBytes() {
        std::istringstream log(readFile(prefix.path() + "/bytes.log"));
        std::string line, last;
        while (std::getline(log, line))
            if (!line.empty()) last = line;
        return std::strtoull(last.substr(last.rfind(' ') + 1).c_str(), nullptr, 10);
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::shared_ptr<HttpTransfer> download(const std::string& path, HttpTransfer::ContentCheck check = nullptr) {
        auto t = HttpTransfer::Download(url(path), files::ConfinedFolder(data.path()).resume("big.bin"), std::move(check));
        EXPECT_TRUE(runUntil(w, [&] { return t->isDone(); }, 30));
        return t;
    }
};

TEST_F(Resume, AKillAtNinetyPercentFetchesOnlyTheRest) {
    killAtNinetyPercent();
    const std::string sha = sha256Hex(content);
    auto t = download("slow/big.bin", [&](std::uint64_t size, const std::string& digest) {
        return size == kSize && digest == sha ? "" : "not the listed file";
    });
    EXPECT_TRUE(t->error().empty()) << t->error();
    EXPECT_EQ(t->responseCode(), 206);
    EXPECT_GE(t->keptBytes(), kSize * 85 / 100);
    EXPECT_EQ(t->keptBytes() + t->size(), kSize);
    const std::uint64_t again = lastBodyBytes();
    EXPECT_LE(again, kSize * 15 / 100) << "fetched again: " << again;
    RecordProperty("fetched_again_bytes", std::to_string(again));
    std::printf("resume: %llu of %zu bytes (%.1f %%) fetched again after a kill at 90 %%\n",
                static_cast<unsigned long long>(again), kSize, 100.0 * static_cast<double>(again) / kSize);
    EXPECT_TRUE(readFile(data / "big.bin") == content);
    EXPECT_EQ(leftovers(data.path()), std::vector<std::string>{});
}

TEST_F(Resume, AServerThatIgnoresRangesOrChangedItsFileSendsItWhole) {
    struct Case {
        const char* what;
        const char* path;
        bool changeFile;
    };
    for (const Case& c : {Case{"ranges ignored (200 instead of 206)", "norange/big.bin", false},
                          Case{"the validator changed", "slow/big.bin", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove(data / "big.bin");
        killAtNinetyPercent();
        std::string expected = content;
        if (c.changeFile) {
            expected = pattern(kSize, 7);
            site.write("res/big.bin", expected);
            fs::last_write_time(site / "res/big.bin", fs::last_write_time(site / "res/big.bin") + std::chrono::seconds(5));
        }
        auto t = download(c.path);
        EXPECT_TRUE(t->error().empty()) << t->error();
        EXPECT_EQ(t->responseCode(), 200);
        EXPECT_EQ(t->keptBytes(), 0u);
        EXPECT_EQ(t->size(), kSize);
        EXPECT_TRUE(readFile(data / "big.bin") == expected);
        EXPECT_EQ(leftovers(data.path()), std::vector<std::string>{});
        site.write("res/big.bin", content);
    }
}

TEST_F(Resume, AResumedFileIsCheckedAsAWhole) {
    killAtNinetyPercent();
    // The kept bytes went bad on the disk: the rest alone would pass any check of its own.
    for (auto& name : leftovers(data.path()))
        if (name.find(".note") == std::string::npos) {
            std::fstream f(data / name, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(1000);
            f.put('!');
        }
    const std::string sha = sha256Hex(content);
    auto t = download("slow/big.bin", [&](std::uint64_t size, const std::string& digest) {
        return size == kSize && digest == sha ? std::string() : "its SHA-256 is not the listed one";
    });
    EXPECT_EQ(t->responseCode(), 206);
    EXPECT_TRUE(t->isContentRefused());
    EXPECT_EQ(t->error(), "its SHA-256 is not the listed one");
    EXPECT_FALSE(files::isFile(data / "big.bin"));
    // Nothing is kept to resume from: the next attempt fetches the file whole.
    EXPECT_EQ(leftovers(data.path()), std::vector<std::string>{});
    auto again = download("slow/big.bin");
    EXPECT_EQ(again->responseCode(), 200);
    EXPECT_TRUE(readFile(data / "big.bin") == content);
}

}  // namespace
}  // namespace hm
