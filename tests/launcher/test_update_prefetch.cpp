// The update download and the pack download with files fetched ahead of their steps: the same log,
// line for line, and the same files as one at a time; a failed file fetched ahead is skipped in
// its turn and not fetched again; a file fetched ahead that does not match the signed list is not
// stored; a client killed while files are fetched ahead leaves nothing at a target out of order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "launcher/launch_events.h"
#include "platform/system/confined_folder.h"
#include "platform/system/device.h"
#include "platform/system/files.h"
#include "platform/system/preferences.h"
#include "platform/transfer/transfer_manager.h"
#include "support/client.h"
#include "support/prompts.h"
#include "support/sample_site.h"
#include "support/transfer_wait.h"
#include "support/trusted_key.h"
#include "tools/dev_server/dev_http_server.h"
#include "ui/panels/prompt_ui.h"

extern char** environ;

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::Client;
using test::TempDir;

class PrefetchSetting {
public:
    explicit PrefetchSetting(int n) { AppConst::Prefetch = n; }
    ~PrefetchSetting() { AppConst::Prefetch = saved_; }

private:
    int saved_ = AppConst::Prefetch;
};

// A later phone start against a copy of the sample tree, its update offer accepted.
struct Updating : test::SampleSite {
    PrefetchSetting prefetch;
    std::unique_ptr<Client> client;

    explicit Updating(int ahead) : prefetch(ahead) {
        client = std::make_unique<Client>(PlatformKind::Android);
        fs::create_directories(data());
        fs::copy(HM_SIM_DIR "/ios/Data/Raw", data(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        storedPreferences().SetInt("ExtractRes", 1);
    }
    ~Updating() { client.reset(); }
    std::string data(const std::string& rel = "") const { return client->writable.path() + "/hollowmere/" + rel; }
    void serve(const std::string& rel, const std::string& content) { site.write("Hollowmere/res/" + rel, content); }
    int requests(const std::string& rel) const { return server.requestCount("/Hollowmere/res/AssetsBundle/" + rel); }

    // Runs the start through the offer to the module loading; the log from the update's start on,
    // with this server's address written as "BASE".
    std::vector<std::string> update() {
        client->start();
        PromptUI* offer = nullptr;
        EXPECT_TRUE(test::runUntil(*client->world, [&] { return (offer = prompt()) != nullptr; }, 20));
        if (!offer) return {};
        test::pressPromptButton(client->scene(), *offer);
        EXPECT_TRUE(test::runUntil(*client->world, [&] { return client->log->contains("launcher: LoadHotFixAssembly"); }, 30));
        std::vector<std::string> out;
        bool from = false;
        for (auto& l : client->log->lines()) {
            from = from || l.text == "launcher: ChackLoad";
            if (!from) continue;
            std::string text = l.text;
            for (auto p = text.find(server.baseUrl()); p != std::string::npos; p = text.find(server.baseUrl()))
                text.replace(p, server.baseUrl().size(), "BASE/");
            for (auto p = text.find(client->writable.path()); p != std::string::npos; p = text.find(client->writable.path()))
                text.replace(p, client->writable.path().size(), "DATA");
            out.push_back((l.level == LogLevel::Error ? "E " : "I ") + text);
            if (l.text == "launcher: LoadHotFixAssembly") break;
        }
        return out;
    }
    PromptUI* prompt() { return test::shownPrompt(client->scene(), true); }
    // Every file under the data folder and its content (temporary and partial files included).
    std::map<std::string, std::string> tree() {
        std::map<std::string, std::string> out;
        for (auto& e : fs::recursive_directory_iterator(data()))
            if (e.is_regular_file()) out[fs::relative(e.path(), data()).string()] = files::readText(e.path().string());
        return out;
    }
};

// A list of many small files with what a list may hold: a blank line, a refused entry, a path
// twice, a file the server fails, a nested folder, a name with a space, a file where a later
// entry wants a folder.
void manyFiles(Updating& u) {
    // A file, then a file in a folder of its name: the second fails, as one at a time has it.
    std::string first = "c|clash\nc|clash/inner.bin\n", second;
    u.serve("AssetsBundle/clash", "a file named clash");
    u.server.answerWith("/Hollowmere/res/AssetsBundle/clash/inner.bin", "inner");
    for (int i = 0; i < 24; ++i) {
        const std::string p = "many/" + std::to_string(i % 3) + "/f" + std::to_string(i) + (i == 7 ? " x.bin" : ".bin");
        u.serve("AssetsBundle/" + p, "content of " + p);
        first += "m|" + p + "\n";
        if (i == 5) first += "\nr|../escaped.bin\n";
        if (i == 9) first += "d|many/0/f3.bin\n";
    }
    u.server.failWith("/Hollowmere/res/AssetsBundle/many/1/f10.bin", 404);
    for (int i = 0; i < 6; ++i) {
        const std::string p = "later/g" + std::to_string(i) + ".bin";
        u.serve("AssetsBundle/" + p, "later " + p);
        second += "m|" + p + "\n";
    }
    u.serve("UpdateFile/1101.txt", first);
    u.serve("UpdateFile/1103.txt", second);
}

TEST(UpdatePrefetch, TheLogAndTheFilesAreThoseOfOneAtATime) {
    struct Case {
        const char* what;
        bool verified;
        void (*setUp)(Updating&);
    } cases[] = {
        {"the signed sample, one file not the signed one", true,
         [](Updating& u) { u.serve("AssetsBundle/bundles/common.bundle", "not the published bundle"); }},
        {"many files, unsigned", false, manyFiles},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TrustedKeyFor trust(c.verified ? test::samplePublicKey() : std::string());
        std::vector<std::string> logs[3];
        std::map<std::string, std::string> trees[3];
        const int ahead[3] = {0, 3, 8};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(ahead[k]);
            Updating u(ahead[k]);
            c.setUp(u);
            logs[k] = u.update();
            trees[k] = u.tree();
            if (c.verified) {
                EXPECT_EQ(trees[k]["GameVersion.txt"], "v1.0.1");  // the second version had a refused file
                EXPECT_EQ(trees[k].count("bundles/common.bundle"), 0u);
            } else {
                EXPECT_EQ(trees[k]["GameVersion.txt"], "v1.0.3");  // the failed file kept only the first back
                EXPECT_EQ(u.requests("many/1/f10.bin"), 1);         // skipped, not fetched again
                EXPECT_EQ(trees[k]["many/0/f9.bin"], "content of many/0/f9.bin");
                EXPECT_EQ(trees[k].count("many/1/f10.bin"), 0u);
                EXPECT_EQ(u.requests("many/0/f3.bin"), 2);  // listed twice: fetched twice, in turn
                EXPECT_EQ(trees[k]["clash"], "a file named clash");
            }
            EXPECT_GT(logs[k].size(), 10u);
        }
        EXPECT_EQ(logs[1], logs[0]);
        EXPECT_EQ(logs[2], logs[0]);
        EXPECT_EQ(trees[1], trees[0]);
        EXPECT_EQ(trees[2], trees[0]);
    }
}

// The step of a file fetched ahead still takes its frame: a file per frame at the most.
TEST(UpdatePrefetch, OneFilePerStepWhateverIsFetchedAhead) {
    test::TrustedKeyFor trust("");
    Updating u(8);
    manyFiles(u);
    std::vector<double> stored;  // the frame time of each file's step
    Subscription listening = LaunchEvents::subscribe([&](const LaunchEvent& e) {
        if (e.kind == LaunchEvent::Kind::FileStored) stored.push_back(u.client->world->now());
    });
    u.update();
    ASSERT_EQ(stored.size(), 1u + 24u + 6u);  // the clash, 25 more of the first list (one failed); the second's 6
    for (std::size_t i = 1; i < stored.size(); ++i) EXPECT_LT(stored[i - 1], stored[i]) << i;
}

// A client killed while later files wait in their temporary files: every target holds what the
// one-at-a-time order would have left (the files before the one in flight, none after it), and
// the next start finishes the update and leaves no temporary file.
TEST(UpdatePrefetch, AKillLeavesNothingOutOfOrderInPlace) {
    TempDir site, dataDir;
    fs::copy(HM_EXAMPLE_SERVER_DIR, site.path(), fs::copy_options::recursive);
    const std::string res = site.path() + "/Hollowmere/res/AssetsBundle/";
    // The second version's files behind its first (which stalls); its last, the sword, is the
    // first version's too (the server has one file for both), so it is in place already.
    const std::vector<std::string> behind = {"bundles/common.bundle", "bundles/lineup.bundle", "ui/banners/event.png"};
    DevHttpServer server(site.path());
    server.start();
    const std::string stalled = "/Hollowmere/res/AssetsBundle/bundles/bundles.manifest";
    server.stallBody(stalled, 100, 30000);
    std::string url = server.baseUrl();
    auto spawn = [&](const char* prefetch) {
        const char* argv[] = {HM_HOLLOWMERE_EXE, "demo", "--data-dir", dataDir.path().c_str(), "--update-server", url.c_str(),
                              "--prefetch", prefetch, nullptr};
        pid_t child = 0;
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawn(&child, HM_HOLLOWMERE_EXE, &quiet, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&quiet);
        return child;
    };
    pid_t child = spawn("8");
    // Killed once the files behind the stalled one were all fetched ahead.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto fetchedAhead = [&] {
        for (auto& b : behind)
            if (server.requestCount("/Hollowmere/res/AssetsBundle/" + b) == 0) return false;
        return server.requestCount(stalled) > 0;
    };
    while (!fetchedAhead() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // their bodies are in
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(fetchedAhead());
    const std::string data = dataDir.path() + "/hollowmere/";
    EXPECT_EQ(files::readText(data + "GameVersion.txt"), "v1.0.1");
    EXPECT_EQ(files::readText(data + "config/game.json"), files::readText(res + "config/game.json"));  // the first version
    for (auto& b : behind) EXPECT_FALSE(files::exists(data + b)) << b;
    EXPECT_FALSE(files::exists(data + "bundles/bundles.manifest"));
    // The next start, one at a time, completes the update and leaves no temporary file behind.
    server.clearFaults();
    child = spawn("0");
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(files::readText(data + "GameVersion.txt"), "v1.0.3");
    for (auto& b : behind) EXPECT_EQ(files::readText(data + b), files::readText(res + b)) << b;

    for (auto& e : fs::recursive_directory_iterator(dataDir.path())) {
        EXPECT_FALSE(files::isTemporaryName(e.path().filename().string())) << e.path();
        EXPECT_FALSE(files::isPartialName(e.path().filename().string())) << e.path();
    }
}

// The pack download with files fetched ahead: the same steps, log and counters as one at a time,
// a failing file retried at its spaced attempts, the end reported once.
TEST(PackPrefetch, TheStepsAndTheirLogAreThoseOfOneAtATime) {
    std::vector<std::string> logs[2];
    int counts[2] = {};
    const int ahead[2] = {0, 4};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(ahead[k]);
        test::SampleSite site;
        test::TrustedKeyFor trust("");
        PrefetchSetting prefetch(ahead[k]);
        auto client = std::make_unique<Client>(PlatformKind::Android);
        storedPreferences().SetInt("ExtractRes", 1);
        device().reachability = Reachability::NotReachable;
        client->start();
        const std::string failing = "/Hollowmere/res/AssetsBundle/packs/forest/map.json";
        site.server.failWith(failing, 503);
        // A frame once the transfers in flight are over, so each takes one frame of virtual time.
        auto frame = [&] {
            auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (TransferManager::shared().runningCount() > 0 && std::chrono::steady_clock::now() < limit) {
                TransferManager::shared().pump();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            client->world->frame();
        };
        AppStart::instance->DownLoadResPack();
        const double failFor = client->world->now() + 6;
        while (client->world->now() < failFor) frame();
        EXPECT_GE(site.server.requestCount(failing), 3);  // attempts spaced by their pauses
        site.server.clearFaults();
        for (int i = 0; i < 4000 && !storedPreferences().HasKey("ResPack"); ++i) frame();
        EXPECT_TRUE(storedPreferences().HasKey("ResPack"));
        EXPECT_EQ(AppStart::_down_index, 7);
        EXPECT_EQ(AppStart::_down_lenght, 7);
        EXPECT_EQ(files::readText(client->writable.path() + "/hollowmere/packs/forest/map.json"), "forest-map-v1\n");
        counts[k] = site.server.requestCount(failing);
        bool from = false;
        for (auto& l : client->log->lines()) {
            from = from || l.text == "launcher: DownResPack";
            // The channel's own lines come once per process, whichever test is first.
            if (!from || l.text.rfind("channel: ", 0) == 0) continue;
            std::string text = l.text;
            for (auto p = text.find(site.server.baseUrl()); p != std::string::npos; p = text.find(site.server.baseUrl()))
                text.replace(p, site.server.baseUrl().size(), "BASE/");
            logs[k].push_back((l.level == LogLevel::Error ? "E " : "I ") + text);
        }
        client.reset();
    }
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_EQ(counts[1], counts[0]);  // the failing file is never fetched ahead while in its pause
}

}  // namespace
}  // namespace hm
