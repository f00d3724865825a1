/*
 * Exercises integer preferences kept in a JSON file. Most tests store through one Preferences
 * object and read through a second one on the same path, so a value counts only if it reached the
 * file. They also kill the storing process, start from damaged content, switch the writable folder
 * and store from several threads.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/system/device.h"
#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/system/preferences.h"
#include "support/temp_dir.h"

namespace hm {
namespace {

using test::TempDir;

TEST(Preferences, IntegersByKey) {
    TempDir d;
    Preferences p(d / "prefs.json");
    EXPECT_FALSE(p.HasKey("ExtractRes"));
    EXPECT_EQ(p.GetInt("ExtractRes", 7), 7);
    p.SetInt("ExtractRes", 0);
    EXPECT_TRUE(p.HasKey("ExtractRes"));  // present, whatever the value
    EXPECT_EQ(p.GetInt("ExtractRes", 7), 0);
    // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    p.SetInt("ResPackIndex", -2147483647 - 1);
    EXPECT_EQ(p.GetInt("ResPackIndex"), -2147483647 - 1);
    p.DeleteKey("ExtractRes");
    EXPECT_FALSE(p.HasKey("ExtractRes"));
}

TEST(Preferences, SurviveAProcessThatIsKilledRightAfterStoring) {
    TempDir d;
    const std::string path = d / "prefs.json";
    // The child does the storing, so the parent can learn the values from the file alone.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Preferences p(path);
        p.SetInt("ExtractRes", 1);
        p.SetInt("ResPack", 3);
        ::kill(::getpid(), SIGKILL);  // no destructors, no exit handlers
        // Reached only if the kill failed. It keeps the child from running on into the parent's
        // checks, and WIFSIGNALED is then false.
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Preferences again(path);
    EXPECT_EQ(again.GetInt("ExtractRes"), 1);
    EXPECT_EQ(again.GetInt("ResPack"), 3);
}

TEST(Preferences, DamagedFileIsReportedKeptAsideAndReadAsEmpty) {
    TempDir d;
    const std::string path = d / "prefs.json";
    struct Case {
        const char* content;
        const char* logFragment;
    } cases[] = {
        {"{\"ExtractRes\": 1", "is damaged"},
        {"", "is damaged"},
        {"[1, 2]", "is damaged"},
        {"{\"ExtractRes\": \"yes\", \"ResPack\": 2}", "\"ExtractRes\" is not a 32-bit integer"},
        {"{\"ExtractRes\": 99999999999}", "\"ExtractRes\" is not a 32-bit integer"},
    };
    // Each round overwrites the same file. The first three contents are no complete JSON object,
    // while the last two are objects with an entry that is text or exceeds 2147483647.
    for (auto& c : cases) {
        d.write("prefs.json", c.content);
        // Must exist before the file is read, or the report would be missed.
        ScopedLogCapture log;
        Preferences p(path);
        EXPECT_FALSE(p.HasKey("ExtractRes")) << c.content;
        EXPECT_TRUE(log->contains(c.logFragment)) << c.content;
        p.SetInt("ExtractRes", 1);  // writing works again afterwards
        EXPECT_EQ(Preferences(path).GetInt("ExtractRes"), 1);
    }
    EXPECT_TRUE(files::exists(path + ".damaged"));

    d.write("prefs.json", "{\"ExtractRes\": \"yes\", \"ResPack\": 2}");
    ScopedLogCapture log;
    EXPECT_EQ(Preferences(path).GetInt("ResPack"), 2);  // the good entry of a partly bad file stays
}

TEST(Preferences, StoredPreferencesFollowTheWritableFolder) {
    TempDir a, b;
    resetDevice();
    device().persistentFolder = a.path();
    // storedPreferences() is called afresh after each change of folder, because the folder set at
    // that moment decides which file answers.
    storedPreferences().SetInt("ExtractRes", 1);
    device().persistentFolder = b.path();
    EXPECT_FALSE(storedPreferences().HasKey("ExtractRes"));
    device().persistentFolder = a.path();
    EXPECT_TRUE(storedPreferences().HasKey("ExtractRes"));
    EXPECT_TRUE(files::exists(a / Preferences::fileName()));
    resetDevice();
}

TEST(Preferences, SafeFromManyThreads) {
    TempDir d;
    Preferences p(d / "prefs.json");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&p, t] {
            // Each thread writes its own key, k0 to k3, and ends on 24. If one thread's save
            // overwrote another's newer value, the file would show it below.
            for (int i = 0; i < 25; ++i) p.SetInt("k" + std::to_string(t), i);
        });
    for (auto& t : threads) t.join();
    Preferences again(d / "prefs.json");
    for (int t = 0; t < 4; ++t) EXPECT_EQ(again.GetInt("k" + std::to_string(t)), 24);
}

}  // namespace
}  // namespace hm
