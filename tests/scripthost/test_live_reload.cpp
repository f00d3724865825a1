// The live reload of the desktop module: a newly built module written over the running one's file
// replaces it once written completely (the old module's components, tasks, repetitions, handlers,
// queued actions and awaits end, the scene loses what it made, InitGame runs again in a fresh
// domain); one that does not load is named in a line and the last good one runs on, its scene
// intact. Frames run on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/system/files.h"
#include "platform/ui/button.h"
#include "scripthost/desktop_start.h"
#include "scripthost/live_reload.h"
#include "scripthost/module_file_watch.h"
#include "scripthost/script_runtime.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::Desktop;
using test::testModule;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes in place, as the compiler does. A build comes seconds after the last one; two writes in
// one tick of the file system's clock would carry the same time, so the time is set a second on.
void writeInPlace(const std::string& path, const std::string& content, bool append = false) {
    std::error_code ec;
    auto before = fs::last_write_time(path, ec);
    {
        std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        out << content;
    }
    if (!ec) fs::last_write_time(path, before + std::chrono::seconds(1));
}

struct Watched {
    Desktop d;
    std::unique_ptr<LiveReload> reload;

    // `prepare` may change the module folder before the start.
    explicit Watched(const char* first, const std::function<void(Desktop&)>& prepare = nullptr)
        : d(testModule(first), PlatformKind::WindowsPlayer, prepare) {
        reload = std::make_unique<LiveReload>(
            d.moduleFile(), d.moduleFile("Hollowmere_HotFix.pdb"),
            LiveReload::Entry{AppStart::kEntryType, "InitGame"},
            [](std::vector<std::uint8_t> image, std::vector<std::uint8_t> symbols) {
                AppStart::instance->ReloadHotFix(std::move(image), std::move(symbols));
            });
        d.client->world->loop.addFrameStartService([this] { reload->poll(d.client->world->now()); });
    }
    // A newly built module over the running one's files: the image, then its symbols.
    void build(const char* name) {
        writeInPlace(d.moduleFile(), bytesOf(testModule(name) + "/Hollowmere_HotFix.dll"));
        writeInPlace(d.moduleFile("Hollowmere_HotFix.pdb"), bytesOf(testModule(name) + "/Hollowmere_HotFix.dll.mdb"));
    }
    // Frame time until the line is logged once more (negative when not within `limit` seconds).
    double secondsUntil(const std::string& line, double limit = 5) {
        double start = d.client->world->now();
        const int seen = d.count(line);
        while (d.count(line) == seen) {
            if (d.client->world->now() - start > limit) return -1;
            d.client->world->frame();
        }
        return d.client->world->now() - start;
    }
    Node* canvas() { return d.client->scene().find("Canvas"); }
};

TEST(LiveReload, TwiceInARowTheNewModuleStartsAfreshAndNothingOfTheOldOneRunsOn) {
    Watched w("LiveA");
    ASSERT_TRUE(w.d.run([&] { return w.d.logged("InitGame A: start 1, canvas children 2"); }));
    ASSERT_GE(w.secondsUntil("A task"), 0);

    struct Step {
        const char* module;
        const char* build;
        const char* old;
    } steps[] = {{"LiveB", "B", "A"}, {"LiveA", "A", "B"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string("to build ") + s.build);
        const std::string old = s.old;
        std::uint64_t oldDomain = AppStart::instance->appdomain->generation();
        w.build(s.module);
        // Within a second of the write, in a fresh domain, its static state fresh, on a canvas
        // that holds the start scene's two nodes only.
        double took = w.secondsUntil("InitGame " + std::string(s.build) + ": start 1, canvas children 2");
        ASSERT_GE(took, 0);
        EXPECT_LE(took, 1.0);
        EXPECT_EQ(w.d.count(std::string("InitGame ") + s.build), s.build == std::string("A") ? 2 : 1);
        EXPECT_FALSE(ScriptDomain::live(oldDomain));
        EXPECT_EQ(w.d.count(old + " OnDestroy"), 1);
        EXPECT_EQ(w.d.count(old + " task finally"), 1);
        EXPECT_EQ(w.canvas()->findChild("Screen" + old), nullptr);
        ASSERT_NE(w.canvas()->findChild(std::string("Screen") + s.build), nullptr);
        auto* button = w.canvas()->findChild("UIManage")->getComponent<Button>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->clickListenerCount(), 1u);  // the old module's button went with it

        // Past every delay of the old module: nothing of it runs; the new one runs all of it.
        const char* const lines[] = {" frame", " task", " repeat"};
        const char* const late[] = {"queued for ", "awaited ", "tween done ", "clicked "};
        std::map<std::string, int> before;
        for (const std::string& who : {old, std::string(s.build)}) {
            for (const char* l : lines) before[who + l] = w.d.count(who + l);
            for (const char* l : late) before[l + who] = w.d.count(l + who);
        }
        button->click();
        w.d.client->world->runFor(3.5);
        for (const char* l : lines) {
            EXPECT_EQ(w.d.count(old + l), before[old + l]) << l;
            EXPECT_GT(w.d.count(s.build + std::string(l)), before[s.build + std::string(l)]) << l;
        }
        for (const char* l : late) {
            EXPECT_EQ(w.d.count(l + old), before[l + old]) << l;
            EXPECT_EQ(w.d.count(l + std::string(s.build)), before[l + std::string(s.build)] + 1) << l;
        }
    }
    EXPECT_EQ(w.reload->replacements(), 2u);
    EXPECT_EQ(w.reload->refusals(), 0u);
    EXPECT_FALSE(w.d.logged("is not loaded"));
    // Each load after its trial (B, then A, which the start had checked) is not checked again.
    EXPECT_EQ(w.d.count("the module image passed the verifier at an earlier start"), 2);
}

TEST(LiveReload, AModuleThatDoesNotLoadIsNamedAndTheLastGoodOneRunsOnWithItsScene) {
    const std::string half = [] {
        std::string b = bytesOf(testModule("LiveB") + "/Hollowmere_HotFix.dll");
        return b.substr(0, b.size() / 2);
    }();
    struct Case {
        const char* what;
        std::string image;
        const char* reason;
    } cases[] = {
        {"a write that stopped half-way", half, "the module image is damaged"},
        {"not an assembly", "MZ not an assembly", "the module image is damaged"},
        {"no entry type", bytesOf(testModule("NoEntry") + "/Hollowmere_HotFix.dll"),
         "the module has no Hollowmere_HotFix.Game.GameStart.InitGame taking one argument"},
        {"an entry that is not static", bytesOf(testModule("InstanceEntry") + "/Hollowmere_HotFix.dll"), "is not static"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Watched w("LiveA");
        ASSERT_TRUE(w.d.run([&] { return w.d.logged("InitGame A"); }));
        std::uint64_t running = AppStart::instance->appdomain->generation();
        writeInPlace(w.d.moduleFile(), c.image);
        ASSERT_GE(w.secondsUntil("is not loaded"), 0);
        const std::string line = "live reload: " + w.d.moduleFile() + " is not loaded: ";
        EXPECT_EQ(w.d.count(line), 1);
        EXPECT_TRUE(w.d.logged(c.reason));
        // The last good one runs on, its scene as it was.
        const int frames = w.d.count("A frame");
        w.d.client->world->runFor(2.5);
        EXPECT_GT(w.d.count("A frame"), frames);
        EXPECT_TRUE(ScriptDomain::live(running));
        EXPECT_NE(w.canvas()->findChild("ScreenA"), nullptr);
        EXPECT_EQ(w.d.count("A OnDestroy"), 0);
        EXPECT_EQ(w.d.count("InitGame A"), 1);
        EXPECT_TRUE(w.d.logged("queued for A"));
        EXPECT_TRUE(w.d.logged("awaited A"));
        EXPECT_EQ(w.d.count(line), 1);  // said once, not at each look
        // A good build after it is loaded.
        w.build("LiveB");
        ASSERT_GE(w.secondsUntil("InitGame B: start 1, canvas children 2"), 0);
        EXPECT_EQ(w.canvas()->findChild("ScreenA"), nullptr);
        EXPECT_EQ(w.reload->refusals(), 1u);
    }
}

TEST(LiveReload, AWriteIsLoadedOnlyOnceItIsComplete) {
    Watched w("LiveA");
    ASSERT_TRUE(w.d.run([&] { return w.d.logged("InitGame A"); }));
    const std::string image = bytesOf(testModule("LiveB") + "/Hollowmere_HotFix.dll");
    // Written in pieces a frame apart: each piece is a change, and nothing settles until the last.
    const std::size_t piece = image.size() / 5 + 1;
    writeInPlace(w.d.moduleFile(), image.substr(0, piece));
    for (std::size_t at = piece; at < image.size(); at += piece) {
        w.d.client->world->frame();
        writeInPlace(w.d.moduleFile(), image.substr(at, piece), /*append=*/true);
    }
    ASSERT_GE(w.secondsUntil("InitGame B"), 0);
    EXPECT_FALSE(w.d.logged("is not loaded"));
    EXPECT_EQ(w.reload->replacements(), 1u);
    EXPECT_EQ(w.d.count("InitGame "), 2);
}

// A start whose module did not load (the author's build was broken) runs the first good build.
TEST(LiveReload, AStartWithoutAGoodModuleRunsTheFirstGoodBuild) {
    Watched w("LiveA", [](Desktop& d) { writeInPlace(d.moduleFile(), "MZ not an assembly"); });
    ASSERT_TRUE(w.d.run([&] { return w.d.logged("the module image is damaged"); }));
    w.d.client->world->runFor(1);
    EXPECT_FALSE(w.d.logged("InitGame A"));
    w.build("LiveA");
    ASSERT_GE(w.secondsUntil("InitGame A: start 1, canvas children 2", 1), 0);
    ASSERT_GE(w.secondsUntil("A frame"), 0);
}

// The watch alone: when a change of the files is told, on frame time.
TEST(ModuleFileWatch, AChangeIsToldOnceTheFilesHaveSettled) {
    struct Write {
        double at;
        const char* file;  // "dll" or "pdb"
        const char* content;
    };
    struct Case {
        const char* what;
        std::vector<Write> writes;
        std::vector<double> told;  // frame times at which poll says so
    } cases[] = {
        {"one write", {{1.0, "dll", "one"}}, {1.3}},
        {"writes closer than the settle time", {{1.0, "dll", "a"}, {1.2, "dll", "ab"}, {1.4, "dll", "abc"}}, {1.7}},
        {"two builds", {{1.0, "dll", "a"}, {3.0, "dll", "abcd"}}, {1.3, 3.3}},
        {"the symbols after the image", {{1.0, "dll", "new"}, {1.2, "pdb", "new symbols"}}, {1.5}},
        {"the image removed", {{1.0, "dll", nullptr}}, {}},
        {"the image emptied", {{1.0, "dll", ""}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.write("m.dll", "old");
        dir.write("m.pdb", "old symbols");
        ModuleFileWatch watch({dir / "m.dll", dir / "m.pdb"}, {0.3, 0.1});
        std::vector<double> told;
        std::size_t next = 0;
        for (int frame = 0; frame <= 50; ++frame) {
            const double now = frame * 0.1;
            while (next < c.writes.size() && c.writes[next].at <= now + 1e-9) {
                const Write& wr = c.writes[next++];
                const std::string path = dir / (std::string("m.") + wr.file);
                if (!wr.content)
                    fs::remove(path);
                else
                    writeInPlace(path, wr.content);
            }
            if (watch.poll(now + 1e-9)) told.push_back(now);
        }
        ASSERT_EQ(told.size(), c.told.size());
        for (std::size_t i = 0; i < told.size(); ++i) EXPECT_NEAR(told[i], c.told[i], 1e-6);
    }
}

}  // namespace
}  // namespace hm
