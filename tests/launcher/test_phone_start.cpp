#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include "formats/version_list.h"
#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "launcher/launch_events.h"
#include "platform/system/confined_folder.h"
#include "platform/system/files.h"
#include "platform/system/preferences.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/ui/button.h"
#include "support/reindexed.h"
#include "support/client.h"
#include "support/sample_site.h"
#include "support/transfer_wait.h"
#include "support/trusted_key.h"
#include "tools/dev_server/dev_http_server.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

extern char** environ;

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::Client;
using test::TempDir;

// A phone start against a copy of the sample update server that a test may change.
struct Phone : test::SampleSite {
    std::unique_ptr<Client> client;

    explicit Phone(PlatformKind platform = PlatformKind::Android) {
        client = std::make_unique<Client>(platform);
        device().installLocation = HM_SIM_DIR "/android/base.apk";
        device().contentFolder = HM_SIM_DIR "/ios/Data/Raw";
    }
    ~Phone() { client.reset(); }
    std::string data(const std::string& rel = "") const { return client->writable.path() + "/hollowmere/" + rel; }
    std::string res(const std::string& rel) const { return "Hollowmere/res/" + rel; }
    void serve(const std::string& rel, const std::string& content) { test::writeIndexed(site.path(), res(rel), content); }
    bool logged(const std::string& s) { return client->log->contains(s); }
    bool run(const std::function<bool()>& until) { return test::runUntil(*client->world, until, 20); }
    bool loading() { return logged("launcher: LoadHotFixAssembly"); }
    // The sum of the published versions' sizes ("1|v1.0.1|0.01" lines), as the offer writes it.
    std::string offeredSize() const {
        float sum = 0;
        std::istringstream lines(files::readText(site.path() + "/" + res("VersionManage.txt")));
        for (std::string line; std::getline(lines, line);)
            if (auto bar = line.rfind('|'); bar != std::string::npos) sum += std::stof(line.substr(bar + 1));
        return formatDownloadSize(sum);
    }

    // A later start: the packaged files are already in the data folder.
    void extracted() {
        fs::create_directories(data());
        fs::copy(HM_SIM_DIR "/ios/Data/Raw", data(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        storedPreferences().SetInt("ExtractRes", 1);
    }
    PromptUI* prompt() {
        std::vector<std::shared_ptr<Component>> all;
        client->scene().collectActiveComponents(all);
        for (auto& c : all)
            if (auto* p = dynamic_cast<PromptUI*>(c.get()); p && p->titleText()) return p;
        return nullptr;
    }
    std::string indicatorText() {
        Node* n = AppStart::instance ? AppStart::instance->infoObj.get() : nullptr;
        auto* w = n ? n->getComponent<WaitUI>() : nullptr;
        return w && w->textElement() ? w->textElement()->text() : "";
    }
    std::string panelText() {
        Node* n = AppStart::instance ? AppStart::instance->infoObj.get() : nullptr;
        auto* p = n ? n->getComponent<ExtractResInfoUI>() : nullptr;
        return p && p->numText() ? p->numText()->text() : "";
    }
    // The launcher's steps reported since the last look (up to the module loading), and
    // whether a launch event came for every file the log says was stored.
    std::vector<LaunchEvent::Kind> steps() {
        std::vector<LaunchEvent::Kind> out;
        std::size_t files = 0;
        for (auto k : events)
            if (k == LaunchEvent::Kind::FileStored)
                ++files;
            else if (k != LaunchEvent::Kind::ModuleRunning)
                out.push_back(k);
        auto lines = client->log->texts(LogLevel::Info);
        EXPECT_EQ(files, static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                      return l.rfind("end: ", 0) == 0;
                  })));
        events.clear();
        return out;
    }
    std::vector<LaunchEvent::Kind> events;  // main thread
    Subscription listening = LaunchEvents::subscribe([this](const LaunchEvent& e) { events.push_back(e.kind); });
    void press(PromptUI* p) {
        Vec3 at = p->buttonNode()->worldPosition();
        client->scene().input().pressPointer({at.x, at.y});
        client->scene().input().releasePointer({at.x, at.y});
    }
    std::string file(const std::string& rel) { return files::readText(data(rel)); }
};

TEST(PhoneStart, FirstStartThenALaterStart) {
    for (auto platform : {PlatformKind::Android, PlatformKind::IPhone}) {
        SCOPED_TRACE(std::string(platformKindName(platform)));
        Phone phone(platform);
        phone.client->writable.write("hollowmere/left-over.bin", "from an earlier install");
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
        // Extracted, remembered, and the old data folder content is gone.
        EXPECT_EQ(storedPreferences().GetInt("ExtractRes", 0), 1);
        EXPECT_FALSE(files::exists(phone.data("left-over.bin")));
        EXPECT_EQ(phone.file("ui/icons/shield.png"), "icon-shield-v1");
        EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.0");
        // The offer sums the two newer versions' sizes as the tree publishes them (each rounded
        // up to 0.01 MB; the second one carries the update build of the script module).
        PromptUI* offer = phone.prompt();
        EXPECT_EQ(offer->titleText()->text(), "游戏版本更新");
        EXPECT_EQ(offer->descText()->text(), "当前版本需要更新游戏资源：" + phone.offeredSize() + "M，建议使用Wifi更新，是否继续更新？");
        phone.press(offer);
        std::set<std::string> shown;
        ASSERT_TRUE(phone.run([&] {
            shown.insert(phone.panelText());
            return phone.loading();
        }));
        EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.3");  // the second version's text, verbatim
        EXPECT_EQ(phone.file("ui/icons/sword.png"), "icon-sword-v3");  // replaced twice
        EXPECT_EQ(phone.file("ui/banners/event.png"), "banner-winter-event");
        EXPECT_TRUE(shown.count("更新版本v1.0.1资源完成！100%"));
        EXPECT_TRUE(shown.count("更新版本v1.0.3资源完成！100%"));
        EXPECT_TRUE(phone.client->log->texts(LogLevel::Error).empty());
        using K = LaunchEvent::Kind;
        EXPECT_EQ(phone.steps(), (std::vector{K::Extraction, K::VersionCheck, K::UpdateDownload, K::ModuleLoading}));

        // The next start skips the extraction and finds nothing newer.
        phone.client->world = std::make_unique<test::World>();
        phone.client->log->clear();
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.loading(); }));
        EXPECT_FALSE(phone.logged("launcher: UnzipFile"));
        EXPECT_EQ(phone.prompt(), nullptr);
        EXPECT_EQ(phone.steps(), (std::vector{K::VersionCheck, K::ModuleLoading}));
    }
}

TEST(VersionCheck, EachOutcome) {
    struct Case {
        const char* what;
        std::function<void(Phone&)> setUp;
        const char* title;   // a prompt with this title, or null
        const char* body;    // its text, or null
        const char* logged;  // a log line fragment, or null
        bool loads;
    } cases[] = {
        {"no network", [](Phone&) { device().reachability = Reachability::NotReachable; }, "网络提示",
         "当前未检测到连接网络哦，赶紧去看看网络设置吧！然后重启游戏！", nullptr, false},
        {"mobile data is enough", [](Phone&) { device().reachability = Reachability::ViaCarrierDataNetwork; },
         "游戏版本更新", nullptr, nullptr, false},
        {"URL list fails", [](Phone& p) { p.server.failWith("/Hollowmere/UrlManage.txt", 500); }, nullptr, nullptr,
         "v_www.error = HTTP/1.1 500", false},
        {"build mark fails", [](Phone& p) { p.server.failWith("/Hollowmere/res/Md5.txt", 404); }, nullptr, nullptr,
         " md5Path = ", false},
        {"build mark differs by a line break", [](Phone& p) { p.serve("Md5.txt", "hollowmere-client-build-1\n"); },
         "版本错误", "当前客户端不是最新，请使用最新客户端登陆！", nullptr, false},
        {"notice fails", [](Phone& p) { p.server.failWith("/Hollowmere/res/OpenServiceNotice.txt", 503); }, nullptr,
         nullptr, " openNoticPath = ", false},
        {"notice with a line break", [](Phone& p) { p.serve("OpenServiceNotice.txt", "false\n"); }, "更新提示",
         "false\n", nullptr, false},
        {"nothing newer", [](Phone& p) { p.serve("VersionManage.txt", "1|v1.0.0|1\n0|v9.0.0|1"); }, nullptr, nullptr,
         nullptr, true},
        {"version list fails", [](Phone& p) { p.server.failWith("/Hollowmere/res/VersionManage.txt", 500); },
         nullptr, nullptr, " versionPath = ", false},
        {"no line for this app: nothing is read from bare names",
         [](Phone& p) { test::writeIndexed(p.site.path(), "Hollowmere/UrlManage.txt", "100|/res/|/res/\n"); }, nullptr, nullptr,
         "the update server's URL list has no usable line for this app (200)", false},
        {"version list not modified", [](Phone& p) { p.server.failWith("/Hollowmere/res/VersionManage.txt", 304); },
         nullptr, nullptr, "304 Not Modified versionPath = ", false},
        {"local build mark missing", [](Phone& p) { fs::remove(p.data("Md5.txt")); }, "版本错误", nullptr,
         "no local build mark", false},
        {"local version missing: every version is offered",
         [](Phone& p) { fs::remove(p.data("GameVersion.txt")); }, "游戏版本更新", nullptr, "counted as 0", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Phone phone;
        phone.extracted();
        c.setUp(phone);
        phone.client->start();
        bool settled = phone.run([&] {
            if (c.title) return phone.prompt() != nullptr;
            if (c.loads) return phone.loading();
            return phone.logged(c.logged);
        });
        ASSERT_TRUE(settled);
        phone.client->world->frames(20);  // nothing more happens
        EXPECT_EQ(phone.loading(), c.loads);
        if (c.title) {
            ASSERT_NE(phone.prompt(), nullptr);
            EXPECT_EQ(phone.prompt()->titleText()->text(), c.title);
            if (c.body) {
                EXPECT_EQ(phone.prompt()->descText()->text(), c.body);
            }
        } else {
            EXPECT_EQ(phone.prompt(), nullptr);
        }
        if (c.logged) {
            EXPECT_TRUE(phone.logged(c.logged));
        }
        if (!c.title && !c.loads) {
            EXPECT_FALSE(phone.indicatorText().empty());  // the error text stays on the indicator
        }
        EXPECT_FALSE(phone.logged("md5Path = Md5.txt"));
    }
}

TEST(UpdateDownload, FailedFileKeepsItsVersionALaterVersionStillInstalls) {
    // Any final answer but a 200 fails the file: its body is not the resource.
    for (int status : {404, 302, 304, 204, 206, 399}) {
        SCOPED_TRACE(status);
        Phone phone;
        phone.extracted();
        phone.server.failWith("/Hollowmere/res/AssetsBundle/ui/icons/sword.png", status);
        phone.server.failWith("/Hollowmere/res/AssetsBundle/config/game.json", status);
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
        phone.press(phone.prompt());
        ASSERT_TRUE(phone.run([&] { return phone.loading(); }));
        EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.0");  // neither version was whole
        EXPECT_EQ(phone.file("ui/icons/sword.png"), "icon-sword-v1");  // not the answer's body
        EXPECT_EQ(phone.file("config/game.json").find("fault"), std::string::npos);
        EXPECT_TRUE(phone.logged("HTTP/1.1 " + std::to_string(status)));
    }
    Phone phone;
    phone.extracted();
    phone.server.failWith("/Hollowmere/res/AssetsBundle/config/game.json", 404);
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
    phone.press(phone.prompt());
    ASSERT_TRUE(phone.run([&] { return phone.loading(); }));
    EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.3");
    EXPECT_EQ(phone.file("config/game.json"), "{\"title\": \"Hollowmere\", \"servers\": 3}\n");  // not the error body
    EXPECT_TRUE(phone.logged("HTTP/1.1 404"));
}

// Updates the sample's first version through a server that misbehaves on its first file.
TEST(UpdateDownload, HostileAnswersFailTheFileNotTheStart) {
    auto& settings = TransferManager::shared().settings;
    const TransferSettings saved = settings;
    const std::string sword = "/Hollowmere/res/AssetsBundle/ui/icons/sword.png";
    struct Case {
        const char* what;
        std::function<void(Phone&)> setUp;
        const char* logged;
    } cases[] = {
        {"a lying length", [&](Phone& p) { p.server.announceLength(sword, 2'000'000'000, "60 bytes"); },
         "larger than the limit"},
        {"a gzip bomb",
         [&](Phone& p) {
             settings.maxBodyBytes = 1 << 20;
             p.server.gzipBomb(sword, 32 << 20);
         },
         "larger than the limit of 1048576"},
        {"a trickle",
         [&](Phone& p) {
             settings.deadlineMs = 300;
             p.server.trickle(sword, 100);
         },
         "did not finish within 300 ms"},
        {"a redirect without a target", [&](Phone& p) { p.server.failWith(sword, 301); }, "HTTP/1.1 301"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Phone phone;
        phone.extracted();
        phone.serve("VersionManage.txt", "1|v1.0.1|0.5");
        c.setUp(phone);
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
        phone.press(phone.prompt());
        ASSERT_TRUE(phone.run([&] { return phone.loading(); }));
        settings = saved;
        EXPECT_TRUE(phone.logged(c.logged));
        EXPECT_EQ(phone.file("ui/icons/sword.png"), "icon-sword-v1");
        EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.0");
        EXPECT_EQ(phone.file("config/game.json"),
                  files::readText(phone.site / "Hollowmere/res/AssetsBundle/config/game.json"));  // the rest went on
    }
}

TEST(UpdateDownload, NamesWithSpacesAndLongNamesArrive) {
    test::TrustedKeyFor unverified("");  // hand-written lists, read as a build without a key
    Phone phone;
    phone.extracted();
    const std::string longest(250, 'n');
    phone.serve("UpdateFile/1101.txt", "x|ui/my icon.png\nx|ui/" + longest + "\n");
    phone.serve("AssetsBundle/ui/my icon.png", "spaced");
    phone.serve("AssetsBundle/ui/" + longest, "long");
    phone.serve("VersionManage.txt", "1|v1.0.1|0.5");
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
    phone.press(phone.prompt());
    ASSERT_TRUE(phone.run([&] { return phone.loading(); }));
    EXPECT_EQ(phone.file("ui/my icon.png"), "spaced");
    EXPECT_EQ(phone.file("ui/" + longest), "long");
    EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.1");
}

TEST(UpdateDownload, ListsCannotWriteTheClientsOwnFilesOrThroughLinks) {
    test::TrustedKeyFor unverified("");  // hand-written lists, read as a build without a key
    TempDir outside;
    outside.write("icons/sword.png", "not the client's");
    Phone phone;
    phone.extracted();
    fs::remove_all(phone.data("ui"));
    fs::create_directory_symlink(outside.path(), phone.data("ui"));  // planted inside the data folder
    phone.serve("UpdateFile/1101.txt", "x|GameVersion.txt\nx|gameversion.TXT\nx|config/game.json\nx|missing.bin\n");
    phone.serve("AssetsBundle/GameVersion.txt", "v9.9.9");
    phone.serve("UpdateFile/1103.txt", "x|ui/icons/sword.png\n");
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
    phone.press(phone.prompt());
    ASSERT_TRUE(phone.run([&] { return phone.loading(); }));
    EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.0");  // neither the list's text nor a later version
    EXPECT_TRUE(phone.logged("refused file list entry \"x|GameVersion.txt\" of 1101.txt: the client's own file"));
    EXPECT_TRUE(phone.logged("refused file list entry \"x|gameversion.TXT\""));
    EXPECT_TRUE(phone.logged("is a link"));
    EXPECT_EQ(files::readText(outside / "icons/sword.png"), "not the client's");
}

TEST(Extraction, ADataFolderThatIsALinkLosesOnlyTheLink) {
    TempDir elsewhere;
    elsewhere.write("keep.txt", "precious");
    Phone phone(PlatformKind::IPhone);
    device().reachability = Reachability::NotReachable;  // stop at the version check
    fs::create_directory_symlink(elsewhere.path(), phone.client->writable.path() + "/hollowmere");
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.logged("launcher: ChackVersion"); }));
    EXPECT_EQ(files::readText(elsewhere / "keep.txt"), "precious");
    EXPECT_FALSE(fs::is_symlink(phone.data().substr(0, phone.data().size() - 1)));
    EXPECT_EQ(phone.file("Md5.txt"), "hollowmere-client-build-1");
    EXPECT_EQ(storedPreferences().GetInt("ExtractRes", 0), 1);
}

TEST(Boot, LeftOverTemporaryFilesGoAtTheNextStart) {
    Phone phone;
    phone.extracted();
    phone.client->writable.write("hollowmere/ui/icons/.hm-tmp-7-0", std::string(1000, 'x'));
    phone.client->writable.write("hollowmere/ui/icons/sword.png.tmp.4242.3", "x");
    phone.client->writable.write(".hm-tmp-7-1", "x");
    device().reachability = Reachability::NotReachable;
    phone.client->start();
    EXPECT_FALSE(files::exists(phone.data("ui/icons/.hm-tmp-7-0")));
    EXPECT_FALSE(files::exists(phone.data("ui/icons/sword.png.tmp.4242.3")));
    EXPECT_FALSE(files::exists(phone.client->writable.path() + "/.hm-tmp-7-1"));
    EXPECT_EQ(phone.file("ui/icons/sword.png"), "icon-sword-v1");
    EXPECT_TRUE(phone.logged("removed 3 left-over temporary files"));
}

TEST(UpdateDownload, TwoPressesInOneFrameStartOneUpdate) {
    Phone phone;
    phone.extracted();
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
    PromptUI* offer = phone.prompt();
    phone.press(offer);
    phone.press(offer);  // both reach the button before the dialog goes
    ASSERT_TRUE(phone.run([&] { return phone.logged("InitGame"); }));
    phone.client->world->frames(30);
    auto count = [&](const std::string& line) {
        auto lines = phone.client->log->texts(LogLevel::Info);
        return std::count(lines.begin(), lines.end(), line);
    };
    EXPECT_EQ(count("launcher: ChackLoad"), 1);
    EXPECT_EQ(count("launcher: LoadHotFixAssembly"), 1);
    // A second hand-over while the update runs is ignored as well.
    phone.client->log->clear();
    AppStart::instance->SetStartUpdata(phone.server.baseUrl() + "Hollowmere/res/", {"1101.txt"}, {"v1.0.1"});
    AppStart::instance->SetStartUpdata(phone.server.baseUrl() + "Hollowmere/res/", {"1101.txt"}, {"v1.0.1"});
    EXPECT_TRUE(phone.logged("an update is already running"));
    EXPECT_EQ(count("launcher: ChackLoad"), 1);
}

TEST(UpdateDownload, ListsEmptyBlankOrFailing) {
    {
        test::TrustedKeyFor unverified("");  // hand-written lists, read as a build without a key
        Phone phone;
        phone.extracted();
        phone.serve("UpdateFile/1101.txt", "");
        phone.serve("UpdateFile/1103.txt", "\n\n");
        phone.serve("VersionManage.txt", "1|v1.0.1|0.5\n1|v1.0.3|1.25");
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
        phone.press(phone.prompt());
        std::set<std::string> shown;
        ASSERT_TRUE(phone.run([&] {
            shown.insert(phone.panelText());
            return phone.loading();
        }));
        EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.3");
        EXPECT_TRUE(shown.count("更新版本v1.0.3资源完成！100%"));  // 0 of 0 is all done
    }
    {
        Phone phone;
        phone.extracted();
        phone.server.failWith("/Hollowmere/res/UpdateFile/1103.txt", 500);
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
        phone.press(phone.prompt());
        ASSERT_TRUE(phone.run([&] { return phone.logged("HTTP/1.1 500"); }));
        double failedAt = phone.client->world->now();
        ASSERT_TRUE(phone.run([&] { return phone.loading(); }));
        EXPECT_GE(phone.client->world->now() - failedAt, 30.0);  // the pause after a failed list
        EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.1");
        EXPECT_EQ(phone.file("ui/icons/sword.png"), "icon-sword-v3");
    }
    {
        // A failed list has nothing done: 0%, not the 100% of an empty list.
        Phone phone;
        phone.extracted();
        phone.serve("VersionManage.txt", "1|v1.0.1|0.5");
        phone.server.failWith("/Hollowmere/res/UpdateFile/1101.txt", 500);
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
        phone.press(phone.prompt());
        ASSERT_TRUE(phone.run([&] { return phone.logged("HTTP/1.1 500"); }));
        phone.client->world->frames(2);
        EXPECT_EQ(phone.panelText(), "获取版本v1.0.1资源失败！0%");
        Node* n = AppStart::instance->infoObj.get();
        EXPECT_EQ(n->getComponent<ExtractResInfoUI>()->parImg()->fillAmount(), 0.0f);
    }
    {
        // A list refused for its signature has nothing done either: an empty bar and 0%.
        test::TrustedKeyFor verified(test::samplePublicKey());
        Phone phone;
        phone.extracted();
        phone.serve("VersionManage.txt", "1|v1.0.1|0.5");
        phone.site.write("Hollowmere/res/UpdateFile/1101.txt.sig", std::string(128, '0'));
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
        phone.press(phone.prompt());
        ASSERT_TRUE(phone.run([&] { return phone.logged("is refused"); }));
        phone.client->world->frames(2);
        EXPECT_EQ(phone.panelText(), "获取版本v1.0.1资源失败！0%");
        Node* n = AppStart::instance->infoObj.get();
        EXPECT_EQ(n->getComponent<ExtractResInfoUI>()->parImg()->fillAmount(), 0.0f);
    }
}

TEST(UpdateDownload, EntriesThatWouldLeaveTheDataFolderAreRefused) {
    test::TrustedKeyFor unverified("");  // a hand-written list, read as a build without a key
    Phone phone;
    phone.extracted();
    phone.serve("UpdateFile/1101.txt", "x|../escaped.txt\nx|/tmp/absolute.txt\nx|ui/icons/sword.png\n");
    phone.serve("AssetsBundle/../escaped.txt", "evil");
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
    phone.press(phone.prompt());
    ASSERT_TRUE(phone.run([&] { return phone.loading(); }));
    EXPECT_FALSE(files::exists(phone.client->writable.path() + "/escaped.txt"));
    EXPECT_TRUE(phone.logged("refused file list entry \"x|../escaped.txt\" of 1101.txt"));
    EXPECT_TRUE(phone.logged("refused file list entry \"x|/tmp/absolute.txt\""));
    EXPECT_EQ(phone.file("GameVersion.txt"), "v1.0.3");  // v1.0.1 was refused, v1.0.3 went through
}

TEST(Extraction, RefusedAndUnreadablePackagedFilesDoNotHangTheStart) {
    TempDir pkg;
    fs::copy(HM_SIM_DIR "/ios/Data/Raw", pkg.path(), fs::copy_options::recursive);
    pkg.write("StreamingAssets.txt",
              "a|Md5.txt\n\nb|../outside.txt\nc|missing/file.png\n \nd|GameVersion.txt\nnofield\n");
    Phone phone(PlatformKind::IPhone);
    device().contentFolder = pkg.path();
    device().reachability = Reachability::NotReachable;  // stop at the version check
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.logged("launcher: ChackVersion"); }));
    EXPECT_TRUE(phone.logged("refused packaged list entry \"b|../outside.txt\""));
    EXPECT_TRUE(phone.logged("refused packaged list entry \"nofield\""));
    EXPECT_TRUE(phone.logged("missing/file.png"));
    EXPECT_EQ(phone.panelText(), "解压资源完成:(3 failed) 100%");  // blank lines are no files
    EXPECT_EQ(AppStart::instance->files_length, 5);
    EXPECT_EQ(phone.file("Md5.txt"), "hollowmere-client-build-1");
    EXPECT_FALSE(files::exists(phone.client->writable.path() + "/outside.txt"));
    // Remembered all the same: the next start keeps what the data folder holds.
    EXPECT_EQ(storedPreferences().GetInt("ExtractRes", 0), 1);
    phone.client->writable.write("hollowmere/downloaded.bin", "from an update");
    phone.client->world = std::make_unique<test::World>();
    phone.client->log->clear();
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.logged("launcher: ChackVersion"); }));
    EXPECT_FALSE(phone.logged("launcher: UnzipFile"));
    EXPECT_EQ(phone.file("downloaded.bin"), "from an update");
}

TEST(Extraction, ThirtyCopiesBeforeEachPause) {
    for (int count : {0, 30, 31}) {
        SCOPED_TRACE(count);
        TempDir pkg;
        std::string list;
        for (int i = 0; i < count; ++i) {
            pkg.write("f/" + std::to_string(i), std::to_string(i));
            list += "x|f/" + std::to_string(i) + "\n";
        }
        pkg.write("StreamingAssets.txt", list);
        pkg.write("GameVersion.txt", "v1.0.0");
        Phone phone(PlatformKind::IPhone);
        device().contentFolder = pkg.path();
        device().reachability = Reachability::NotReachable;  // stop at the version check
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.logged("launcher: ChackVersion"); }));
        EXPECT_EQ(storedPreferences().GetInt("ExtractRes", 0), 1);
        for (int i = 0; i < count; ++i) EXPECT_EQ(phone.file("f/" + std::to_string(i)), std::to_string(i));
        EXPECT_EQ(AppStart::instance->file_index, count);
        EXPECT_EQ(AppStart::instance->files_length, count);
    }
}

TEST(Extraction, UnreadablePackagedListStopsWithItsError) {
    TempDir pkg;
    pkg.write("GameVersion.txt", "v1.0.0");
    Phone phone(PlatformKind::IPhone);
    device().contentFolder = pkg.path();
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.logged("Error: "); }));
    phone.client->world->frames(10);
    EXPECT_NE(phone.indicatorText().find("StreamingAssets.txt"), std::string::npos);
    EXPECT_FALSE(phone.logged("launcher: ChackVersion"));
    EXPECT_FALSE(storedPreferences().HasKey("ExtractRes"));
}

// A client killed in the middle of a download leaves every file whole: the old one or the new.
TEST(UpdateDownload, KillDuringADownloadLeavesNoPartialFile) {
    TempDir site, dataDir;
    fs::copy(HM_EXAMPLE_SERVER_DIR, site.path(), fs::copy_options::recursive);
    site.write("Hollowmere/res/AssetsBundle/ui/icons/sword.png", std::string(200000, 'N'));
    DevHttpServer server(site.path());
    server.start();
    server.stallBody("/Hollowmere/res/AssetsBundle/ui/icons/sword.png", 100000, 20000);
    std::string url = server.baseUrl();
    const char* argv[] = {HM_HOLLOWMERE_EXE, "demo", "--data-dir", dataDir.path().c_str(), "--update-server",
                          url.c_str(), nullptr};
    pid_t child = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&child, HM_HOLLOWMERE_EXE, &quiet, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    // Wait until the download of the stalled file has begun, give it a moment to take the
    // first bytes in, then kill the client.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.requestCount("/Hollowmere/res/AssetsBundle/ui/icons/sword.png") == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(server.requestCount("/Hollowmere/res/AssetsBundle/ui/icons/sword.png"), 1);
    const std::string data = dataDir.path() + "/hollowmere/";
    EXPECT_EQ(files::readText(data + "ui/icons/sword.png"), "icon-sword-v1");  // the extracted one, whole
    EXPECT_EQ(files::readText(data + "GameVersion.txt"), "v1.0.0");
    for (auto& e : fs::recursive_directory_iterator(data)) {
        if (e.is_regular_file() && !files::isTemporaryName(e.path().filename().string())) {
            EXPECT_NE(files::readText(e.path().string()).find('N'), 0u) << e.path();  // no half-written new file
        }
    }
    // The next start completes the update and leaves no temporary file behind.
    server.clearFaults();
    fs::copy_file(HM_EXAMPLE_SERVER_DIR "/Hollowmere/res/AssetsBundle/ui/icons/sword.png",
                  site.path() + "/Hollowmere/res/AssetsBundle/ui/icons/sword.png", fs::copy_options::overwrite_existing);
    const char* again[] = {HM_HOLLOWMERE_EXE, "demo", "--data-dir", dataDir.path().c_str(), "--update-server",
                           url.c_str(), nullptr};
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&child, HM_HOLLOWMERE_EXE, &quiet, nullptr, const_cast<char**>(again), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(files::readText(data + "GameVersion.txt"), "v1.0.3");
    for (auto& e : fs::recursive_directory_iterator(dataDir.path()))
        EXPECT_FALSE(files::isTemporaryName(e.path().filename().string())) << e.path();
}

}  // namespace
}  // namespace hm
