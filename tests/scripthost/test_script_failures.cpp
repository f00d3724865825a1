// How failures of script code reach the log: named by script class and method, repeated ones
// counted, traces cut; and the runtime's own output in the log, not on the console.
#include <gtest/gtest.h>

#include <filesystem>

#include "scripthost/desktop_start.h"

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

TEST(ScriptFailures, ARepeatedFailureIsLoggedOnceThenCounted) {
    Desktop d(testModule("Failing"));
    const std::string frame = "script module: Hollowmere_HotFix.Game.Failing.OnFrame failed";
    ASSERT_TRUE(d.run([&] { return d.logged(frame); }));
    d.client->world->runFor(60);  // 480 frames of 0.125 s, an action every 0.5 s

    std::vector<std::string> lines;
    for (auto& l : d.client->log->texts(LogLevel::Error))
        if (l.find("Hollowmere_HotFix.Game.Failing.") != std::string::npos) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u) << lines.back();
    EXPECT_EQ(lines[0].rfind(frame + ": System.InvalidOperationException: the frame broke", 0), 0u);
    EXPECT_NE(lines[0].find("more lines"), std::string::npos);  // 300 frames deep, cut
    EXPECT_LT(lines[0].size(), 6000u);
    EXPECT_NE(lines[1].find("Failing.<OnCreate>"), std::string::npos);  // the timed action's lambda
    EXPECT_EQ(lines[2], frame + " again, 480 times in the last 60 s");
    EXPECT_NE(lines[3].find(" failed again, 120 times in the last 60 s"), std::string::npos);
}

// Nothing of the runtime on the console: a module built against another host API, and symbols
// that are damaged or of another module.
TEST(ScriptFailures, TheRuntimesOwnOutputGoesToTheLog) {
    struct Case {
        const char* what;
        const char* module;
        std::function<void(Desktop&)> spoil;
        const char* logged;
    } cases[] = {
        {"a member and a type this host lacks", "Mismatch", nullptr, "System.TypeLoadException"},
        {"symbols of another module", "Throws",
         [](Desktop& d) {
             std::filesystem::copy_file(testModule("Components") + "/Hollowmere_HotFix.dll.mdb", d.moduleFile("Hollowmere_HotFix.pdb"),
                                        std::filesystem::copy_options::overwrite_existing);
         },
         "script runtime"},
        {"damaged symbols", "Throws", [](Desktop& d) { d.layout.write("My Hollowmere_HotFix/Hollowmere_HotFix/Hollowmere_HotFix.pdb", "not symbols"); },
         "the module broke on Canvas"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            Desktop d(testModule(c.module), PlatformKind::WindowsPlayer, c.spoil);
            bool done = d.run([&] { return d.logged(c.logged); });
            d.client->world->frames(3);
            std::string out = testing::internal::GetCapturedStdout();
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(done) << d.client->log->lines().back().text;
            EXPECT_EQ(out, "");
            EXPECT_EQ(err, "");
        }
    }
}

}  // namespace
}  // namespace hm
