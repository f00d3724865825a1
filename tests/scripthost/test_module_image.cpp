// The module image check: sound images pass, damaged ones are refused with the fault named, and
// no damaged copy of the sample module brings the client down.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/system/build_identity.h"
#include "platform/system/files.h"
#include "scripthost/desktop_start.h"
#include "scripthost/module_corruption.h"
#include "scripthost/module_image_check.h"
#include "scripthost/verified_modules.h"
#include "platform/system/device.h"
#include "platform/system/signature.h"

extern char** environ;

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

TEST(ModuleImage, EveryModuleTheCompilerBuildsPasses) {
    std::vector<std::string> images = {std::string(HM_MANAGED_DIR) + "/Hollowmere_HotFix.dll",
                                       std::string(HM_MANAGED_DIR) + "/Hollowmere.Host.dll"};
    for (auto& entry : std::filesystem::directory_iterator(HM_TEST_MODULES_DIR))
        if (std::filesystem::exists(entry.path() / "Hollowmere_HotFix.dll")) images.push_back(entry.path() / "Hollowmere_HotFix.dll");
    ASSERT_GT(images.size(), 10u);
    for (auto& path : images) EXPECT_EQ(moduleImageFault(files::readBytes(path)), "") << path;
}

TEST(ModuleImage, ADamagedImageIsRefusedNamingTheFileAndTheFault) {
    Desktop d(HM_MANAGED_DIR, PlatformKind::WindowsPlayer, [](Desktop& desk) {
        auto bytes = files::readBytes(desk.moduleFile());
        bytes[0x80] = 'X';  // the PE signature
        files::writeAtomic(desk.moduleFile(), bytes);
    });
    ASSERT_TRUE(d.run([&] { return d.logged("the module image is damaged"); }));
    EXPECT_TRUE(d.logged("the module image is damaged: " + d.moduleFile() + ": the PE signature is missing"));
    d.client->world->frames(5);
    EXPECT_FALSE(d.logged("InitGame"));
}

// The Confused module's marker store becomes code that puts its string local into its exception
// local: ldc.i4 0x5A5A5A5A; stsfld marker  becomes  ldloc.0; stloc.1; then nops.
void confuse(Desktop& desk) {
    auto bytes = files::readBytes(desk.moduleFile());
    const std::uint8_t marker[] = {0x20, 0x5A, 0x5A, 0x5A, 0x5A, 0x80};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(marker), std::end(marker));
    ASSERT_NE(at, bytes.end());
    const std::uint8_t confused[] = {0x06, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::copy(std::begin(confused), std::end(confused), at);
    files::writeAtomic(desk.moduleFile(), bytes);
}

// Code that is well formed but mixes up types passes the structural check; the runtime's verifier
// refuses it before any of it runs. A module built with unsafe code says it is not verifiable and
// still runs.
TEST(ModuleImage, CodeThatMixesUpTypesIsRefusedAndUnsafeModulesStillRun) {
    {
        // ldfld of a host type's field becomes a call of it.
        auto bytes = files::readBytes(testModule("Confused") + "/Hollowmere_HotFix.dll");
        auto at = bytes.begin() + 5;
        for (; at + 5 < bytes.end(); ++at)
            if (at[0] == 0x7B && at[4] == 0x0A && at[-5] == 0x73) break;  // newobj ChannelRoleData; ldfld <member reference>
        ASSERT_LT(at + 5, bytes.end());
        *at = 0x28;
        EXPECT_NE(moduleImageFault(bytes).find("as a method, which it is not"), std::string::npos) << moduleImageFault(bytes);
    }
    {
        Desktop d(testModule("Confused"), PlatformKind::WindowsPlayer, confuse);
        ASSERT_EQ(moduleImageFault(files::readBytes(d.moduleFile())), "");
        ASSERT_TRUE(d.run([&] { return d.logged("the module image is damaged"); }));
        EXPECT_TRUE(d.logged("the module image is damaged: " + d.moduleFile() + ": Hollowmere_HotFix.Game.GameStart.InitGame: "));
        EXPECT_TRUE(d.logged("local 1"));
        d.client->world->frames(5);
        EXPECT_FALSE(d.logged("confused: "));
    }
    Desktop d(testModule("Unsafe"), PlatformKind::WindowsPlayer);
    ASSERT_TRUE(d.run([&] { return d.logged("unsafe: 9"); }));
    EXPECT_FALSE(d.logged("the module image is damaged"));
}

// The checks read every method of a module; a later start of the same build with the same image
// skips them, and an image that differs by a byte, or a memo written by another build of the
// host (which may check less), is checked again.
TEST(ModuleImage, AnImageThatPassedTheVerifierIsNotVerifiedAgain) {
    test::TempDir writable;
    const auto sameWritableFolder = [&](Desktop&) { device().persistentFolder = writable.path(); };
    const char* skipped = "the module image passed the verifier at an earlier start";
    for (bool again : {false, true}) {
        Desktop d(testModule("Confused"), PlatformKind::WindowsPlayer, sameWritableFolder);
        ASSERT_TRUE(d.run([&] { return d.logged("confused: "); }));
        EXPECT_EQ(d.logged(skipped), again);
    }
    {
        const std::string digest = VerifiedModules::digestOf(files::readBytes(testModule("Confused") + "/Hollowmere_HotFix.dll"));
        files::writeAtomic(writable / "verified-modules.txt", digest + "\n" + digest + "@" + std::string(40, 'e') + "\n");
        Desktop d(testModule("Confused"), PlatformKind::WindowsPlayer, sameWritableFolder);
        ASSERT_TRUE(d.run([&] { return d.logged("confused: "); }));
        EXPECT_FALSE(d.logged(skipped));
    }
    Desktop d(testModule("Confused"), PlatformKind::WindowsPlayer, [&](Desktop& desk) {
        sameWritableFolder(desk);
        confuse(desk);
    });
    ASSERT_TRUE(d.run([&] { return d.logged("the module image is damaged"); }));
    EXPECT_FALSE(d.logged(skipped));
}

// An image below the size where the digest library pays for its loading is kept by the runtime's
// SHA-1, a larger one by SHA-256; the kind follows from the size alone, and a memo holding both
// kinds (a store from before the SHA-1 ones) knows each.
TEST(ModuleImage, TheMemoKeysAnImageByADigestThatFollowsFromItsSize) {
    const std::string abc = "abc";
    EXPECT_EQ(VerifiedModules::digestOf(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size())),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    std::vector<std::uint8_t> small(VerifiedModules::kRuntimeDigestBelow - 1, 0x5a), large = small;
    large.push_back(0x5a);
    const std::string smallDigest = VerifiedModules::digestOf(small), largeDigest = VerifiedModules::digestOf(large);
    EXPECT_EQ(smallDigest.size(), 40u);
    EXPECT_EQ(largeDigest, sha256Hex(std::string_view(reinterpret_cast<const char*>(large.data()), large.size())));
    EXPECT_EQ(VerifiedModules::digestOf(small), smallDigest);

    test::TempDir writable;
    const std::string before = device().persistentFolder;
    device().persistentFolder = writable.path();
    EXPECT_FALSE(VerifiedModules::known(smallDigest));
    VerifiedModules::remember(largeDigest);
    VerifiedModules::remember(smallDigest);
    EXPECT_TRUE(VerifiedModules::known(smallDigest));
    EXPECT_TRUE(VerifiedModules::known(largeDigest));
    EXPECT_FALSE(VerifiedModules::known(smallDigest.substr(0, 39) + "0"));
    // This build's entry names the build; the digest alone or another build's entry is not it.
    ASSERT_EQ(buildIdentity().size(), 40u);
    const std::string key = VerifiedModules::keyOf(small);
    EXPECT_EQ(key, smallDigest + "@" + buildIdentity());
    EXPECT_TRUE(VerifiedModules::namesBuild(key));
    EXPECT_FALSE(VerifiedModules::known(key));
    VerifiedModules::remember(key);
    EXPECT_TRUE(VerifiedModules::known(key));
    EXPECT_FALSE(VerifiedModules::known(smallDigest + "@" + std::string(40, 'e')));
    device().persistentFolder = before;
}

// One child process runs the damaged copies one after another; when it dies, the copy it was on
// is counted and a new child goes on with the next one.
struct Outcomes {
    std::map<std::string, int> counts;
    std::vector<long> aborted;
};

Outcomes runCorruptedImages(long count) {
    Outcomes out;
    const std::string image = std::string(HM_MANAGED_DIR) + "/Hollowmere_HotFix.dll";
    for (long next = 0; next < count;) {
        const long started = next;
        int pipeFds[2];
        if (pipe(pipeFds) != 0) break;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string first = std::to_string(next), n = std::to_string(count - next);
        char* argv[] = {const_cast<char*>(HM_MODULE_PROBE), const_cast<char*>(image.c_str()), first.data(), n.data(), nullptr};
        pid_t child = 0;
        int spawned = posix_spawn(&child, HM_MODULE_PROBE, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (spawned != 0) {
            close(pipeFds[0]);
            ADD_FAILURE() << "cannot start " << HM_MODULE_PROBE;
            break;
        }
        std::string pending;
        bool hung = false;
        for (;;) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0) {  // one image may take a few seconds under load, not thirty
                hung = true;
                kill(child, SIGKILL);
                break;
            }
            char buffer[4096];
            ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                // Only "<index> <outcome>" lines count: a dying runtime prints its own report
                // to the same output, and reading that as an index would start over.
                std::string line = pending.substr(0, end);
                auto space = line.find(' ');
                if (space == 0 || space == std::string::npos ||
                    line.find_first_not_of("0123456789") != space)
                    continue;
                next = std::atol(line.c_str()) + 1;
                out.counts[line.substr(space + 1)]++;
            }
        }
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // A child that ends before its last copy, however it ends, is counted on the copy it was on.
        if (next < count && (hung || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || next == started)) {
            out.counts[hung ? "hung" : "aborted"]++;
            out.aborted.push_back(next);
            ++next;
        }
    }
    return out;
}

// Each copy has 1 to 8 random bytes changed. The suite runs a thousand; set
// HM_CORRUPTED_IMAGES for a longer run.
TEST(ModuleImage, DamagedCopiesOfTheSampleModuleNeverBringTheClientDown) {
    long count = std::getenv("HM_CORRUPTED_IMAGES") ? std::atol(std::getenv("HM_CORRUPTED_IMAGES")) : 1000;
    Outcomes out = runCorruptedImages(count);
    std::string summary;
    long total = 0;
    for (auto& [what, n] : out.counts) {
        summary += " " + what + "=" + std::to_string(n);
        total += n;
    }
    std::printf("corrupted images:%s\n", summary.c_str());
    EXPECT_EQ(total, count);
    EXPECT_EQ(out.counts["aborted"] + out.counts["hung"], 0) << "first at " << (out.aborted.empty() ? -1 : out.aborted[0]);
    EXPECT_GT(out.counts["refused"], 0);
    EXPECT_GT(out.counts["ran"], 0);
}

}  // namespace
}  // namespace hm
