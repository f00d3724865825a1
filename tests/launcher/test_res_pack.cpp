// The resource packs against the development server, on the virtual clock: the background pack
// download, single-file requests, the spacing of the attempts at a failing file, hostile paths,
// and a client killed during the pack download.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "launcher/retry_pause.h"
#include "platform/system/files.h"
#include "platform/system/preferences.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/system/signature.h"
#include "support/client.h"
#include "support/nginx_server.h"
#include "support/sample_site.h"
#include "support/transfer_wait.h"
#include "support/trusted_key.h"
#include "tools/dev_server/dev_http_server.h"
#include "tools/server/publish.h"
#include "ui/panels/prompt_ui.h"

extern char** environ;

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::Client;
using test::TempDir;

// A phone whose launcher has booted and stopped at once (no network for the version check),
// serving a copy of the sample update server that a test may change. The pack services do not
// look at the reachability, so a test drives them alone.
std::string sampleKey() {
    std::string key = files::readText(HM_SOURCE_DIR "/examples/keys/sample-publisher.pub");
    while (!key.empty() && (key.back() == '\n' || key.back() == ' ')) key.pop_back();
    return key;
}

struct PackPhone : test::SampleSite {
    // Hand-written pack lists are read as a build without a trusted key; the signed pack below.
    test::TrustedKeyFor trust;
    std::unique_ptr<Client> client;

    // The verified phone trusts the sample key that signs the sample tree, whatever key the
    // build trusts (a build with none runs these checks too).
    explicit PackPhone(PlatformKind platform = PlatformKind::Android, bool verified = false)
        : trust(verified ? sampleKey() : std::string()) {
        client = std::make_unique<Client>(platform);
        storedPreferences().SetInt("ExtractRes", 1);
        device().reachability = Reachability::NotReachable;
        client->start();
    }
    ~PackPhone() { client.reset(); }
    AppStart& launcher() { return *AppStart::instance; }
    std::string data(const std::string& rel = "") const { return client->writable.path() + "/hollowmere/" + rel; }
    void local(const std::string& rel, const std::string& content) { client->writable.write("hollowmere/" + rel, content); }
    void serve(const std::string& rel, const std::string& content) { site.write("Hollowmere/res/" + rel, content); }
    void pack(const std::string& list) { serve("UpdateFile/DownResPack.txt", list); }
    std::string path(const std::string& rel) const { return "/Hollowmere/res/" + rel; }
    std::string address(const std::string& rel) const { return server.baseUrl() + "Hollowmere/res/" + rel; }
    int requests(const std::string& rel) const { return server.requestCount(path(rel)); }
    bool logged(const std::string& s) { return client->log->contains(s); }
    int loggedCount(const std::string& s) {
        int n = 0;
        for (auto& l : client->log->lines()) n += l.text.find(s) != std::string::npos;
        return n;
    }
    bool ended() { return storedPreferences().HasKey("ResPack"); }
    std::string file(const std::string& rel) { return files::readText(data(rel)); }

    // One frame, the transfers in flight finished first in real time: each transfer then takes
    // exactly one frame of virtual time, whatever the machine's speed.
    void frame() {
        auto& transfers = TransferManager::shared();
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (transfers.runningCount() > 0 && std::chrono::steady_clock::now() < limit) {
            transfers.pump();
            if (transfers.runningCount() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        client->world->frame();
    }
    bool settle(const std::function<bool()>& done, int maxFrames = 4000) {
        for (int i = 0; i < maxFrames && !done(); ++i) frame();
        return done();
    }
    void runFor(double seconds) {
        double end = client->world->now() + seconds;
        while (client->world->now() < end) frame();
    }
    // Frames with real time passing between them, for transfers that are meant to stay in flight.
    bool run(const std::function<bool()>& until) { return test::runUntil(*client->world, until, 20); }
};

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const char* kEndCall = "DownResEndCallBack before the script module's domain exists";

TEST(ResPack, DesktopAndAStoredPackStartNothing) {
    struct Case {
        const char* what;
        PlatformKind platform;
        bool stored;
        int index;  // _down_index afterwards
    } cases[] = {
        {"desktop", PlatformKind::WindowsPlayer, false, 5},
        {"pack stored", PlatformKind::IPhone, true, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackPhone phone(c.platform);
        if (c.stored) storedPreferences().SetInt("ResPack", 1);
        AppStart::_down_index = 5;
        phone.launcher().DownLoadResPack();
        phone.settle([] { return false; }, 40);
        EXPECT_EQ(AppStart::_down_index, c.index);
        EXPECT_EQ(AppStart::_down_lenght, 1);
        EXPECT_EQ(phone.server.requestCount("/Hollowmere/UrlManage.txt"), 0);
        EXPECT_FALSE(storedPreferences().HasKey("ResPackIndex"));
        EXPECT_FALSE(phone.logged(kEndCall));
    }
}

TEST(ResPack, FetchesTheMissingFilesCountsEveryLineAndRefusesHostilePaths) {
    PackPhone phone;
    phone.local("ui/icons/sword.png", "present");
    phone.pack("a|ui/icons/sword.png\n\nb|packs/forest/map.json\n\nc|packs/caves/tiles.png\nnofield\n"
               "d|../escaped.txt\ne|/tmp/hm-absolute.txt\nf|packs/../../escaped.txt\ng|packs\\..\\x\n");
    phone.serve("escaped.txt", "evil");
    phone.launcher().DownLoadResPack();
    EXPECT_EQ(storedPreferences().GetInt("ResPackIndex", -1), 0);  // before anything is fetched
    ASSERT_TRUE(phone.settle([&] { return phone.ended(); }));
    EXPECT_EQ(AppStart::_down_lenght, 8);  // every non-empty line, usable or not
    EXPECT_EQ(AppStart::_down_index, 3);   // one present, two fetched
    EXPECT_EQ(storedPreferences().GetInt("ResPackIndex", -1), 3);
    EXPECT_EQ(phone.file("ui/icons/sword.png"), "present");
    EXPECT_EQ(phone.requests("AssetsBundle/ui/icons/sword.png"), 0);
    EXPECT_EQ(phone.file("packs/forest/map.json"), "forest-map-v1\n");
    EXPECT_EQ(phone.file("packs/caves/tiles.png"), "caves-tiles-v1\n");
    EXPECT_TRUE(phone.logged("end: " + phone.address("AssetsBundle/packs/caves/tiles.png")));
    for (auto* line : {"nofield", "d|../escaped.txt", "e|/tmp/hm-absolute.txt", "f|packs/../../escaped.txt"})
        EXPECT_TRUE(phone.logged(std::string("refused pack list entry \"") + line + "\"")) << line;
    EXPECT_FALSE(files::exists(phone.client->writable.path() + "/escaped.txt"));
    EXPECT_FALSE(files::exists("/tmp/hm-absolute.txt"));
    EXPECT_EQ(phone.loggedCount(kEndCall), 1);
}

TEST(ResPack, StopsBeforeTheFilesWhenTheServerFails) {
    struct Case {
        const char* what;
        std::function<void(PackPhone&)> setUp;
        const char* logged;
    } cases[] = {
        {"URL list", [](PackPhone& p) { p.server.failWith("/Hollowmere/UrlManage.txt", 500); }, "v_www.error = "},
        {"notice", [](PackPhone& p) { p.server.failWith(p.path("OpenServiceNotice.txt"), 503); }, " openNoticPath = "},
        {"pack list", [](PackPhone& p) { p.server.failWith(p.path("UpdateFile/DownResPack.txt"), 404); }, "HTTP/1.1 404"},
        {"notice published", [](PackPhone& p) { p.serve("OpenServiceNotice.txt", "closed today"); }, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackPhone phone;
        c.setUp(phone);
        phone.launcher().DownLoadResPack();
        phone.settle([] { return false; }, 60);
        EXPECT_FALSE(phone.ended());
        EXPECT_FALSE(phone.logged(kEndCall));
        EXPECT_EQ(phone.requests("AssetsBundle/packs/forest/map.json"), 0);
        if (c.logged) {
            EXPECT_TRUE(phone.logged(c.logged));
        } else {
            bool shown = false;
            std::vector<std::shared_ptr<Component>> all;
            phone.client->scene().collectActiveComponents(all);
            for (auto& comp : all)
                if (auto* p = dynamic_cast<PromptUI*>(comp.get()); p && p->descText())
                    shown |= p->titleText()->text() == "更新提示" && p->descText()->text() == "closed today";
            EXPECT_TRUE(shown);
        }
    }
}

// After an interrupted run the count starts from the stored index until the list is read; from
// then on it is the number of listed files stored, each once, so it never passes the number of
// lines: an earlier run killed in the middle, or one in which a file kept failing, ends at 7 of 7
// (adding the files found present to the stored index would end at 9 and 13 of 7).
TEST(ResPack, AnInterruptedRunCountsEachListedFileOnce) {
    struct Case {
        const char* what;
        int storedIndex;
        std::vector<std::string> present;
    } cases[] = {
        {"killed after two files", 2, {"audio/harbour.ogg", "packs/caves/map.json"}},
        {"one file failing throughout",
         6,
         {"audio/harbour.ogg", "packs/caves/map.json", "packs/caves/tiles.png", "packs/forest/map.json", "packs/forest/tiles.png",
          "ui/maps/north.png"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackPhone phone;
        storedPreferences().SetInt("ResPackIndex", c.storedIndex);
        for (auto& rel : c.present) phone.local(rel, files::readText(phone.site / ("Hollowmere/res/AssetsBundle/" + rel)));
        phone.launcher().DownLoadResPack();
        EXPECT_EQ(AppStart::_down_index, c.storedIndex);  // the stored progress until the list is read
        int most = 0;
        ASSERT_TRUE(phone.settle([&] {
            if (AppStart::_down_lenght == 7) most = std::max(most, AppStart::_down_index);
            return phone.ended();
        }));
        EXPECT_EQ(AppStart::_down_lenght, 7);
        EXPECT_EQ(AppStart::_down_index, 7);
        EXPECT_EQ(most, 7);
        EXPECT_EQ(storedPreferences().GetInt("ResPackIndex", -1), 7);
        for (auto& rel : c.present) EXPECT_EQ(phone.requests("AssetsBundle/" + rel), 0) << rel;
        EXPECT_EQ(phone.server.requestCount("/Hollowmere/res/AssetsBundle/packs/forest/theme.ogg"), 1);
    }
}

// A listed line counts once however the file came: a line listed twice, and a file that a
// single-file request stored, are not counted again.
TEST(ResPack, ALineIsCountedOnceHoweverItsFileCame) {
    PackPhone phone;
    phone.pack("x|packs/forest/map.json\nx|packs/caves/map.json\nx|packs/forest/map.json\n");
    phone.launcher().DownLoadResPack();
    ASSERT_TRUE(phone.settle([&] { return phone.ended(); }));
    EXPECT_EQ(AppStart::_down_lenght, 3);
    EXPECT_EQ(AppStart::_down_index, 3);
    EXPECT_EQ(phone.requests("AssetsBundle/packs/forest/map.json"), 1);
}

// A stored pack file is checked against the size and SHA-256 its list line gives at each start
// that runs the pack, also on a build that verifies no signature: one damaged in transit or on
// the disk is fetched again, one that is the listed file is left as it is.
TEST(ResPack, AStoredFileThatIsNotTheListedOneIsFetchedAgain) {
    PackPhone phone;
    const std::string served = files::readText(phone.site / "Hollowmere/res/AssetsBundle/packs/caves/map.json");
    phone.local("packs/caves/map.json", served.substr(0, served.size() - 3));             // cut short
    phone.local("packs/forest/map.json", std::string("forest-map-v1\n").replace(0, 1, "F"));  // same size, damaged
    phone.local("packs/caves/tiles.png", files::readText(phone.site / "Hollowmere/res/AssetsBundle/packs/caves/tiles.png"));
    phone.launcher().DownLoadResPack();
    ASSERT_TRUE(phone.settle([&] { return phone.ended(); }));
    EXPECT_EQ(phone.file("packs/caves/map.json"), served);
    EXPECT_EQ(phone.file("packs/forest/map.json"), "forest-map-v1\n");
    EXPECT_EQ(phone.requests("AssetsBundle/packs/caves/map.json"), 1);
    EXPECT_EQ(phone.requests("AssetsBundle/packs/forest/map.json"), 1);
    EXPECT_EQ(phone.requests("AssetsBundle/packs/caves/tiles.png"), 0);
    EXPECT_TRUE(phone.logged("the stored \"packs/caves/map.json\" has 10 bytes, the pack list says 13"));
    EXPECT_TRUE(phone.logged("the stored \"packs/forest/map.json\" is not the file the pack list names"));
    EXPECT_EQ(AppStart::_down_index, 7);
}

// Large stored files are hashed on a worker, beyond what the list reading hashes at once: the
// frames go on meanwhile, and the listed file is kept while a damaged one is fetched again.
TEST(ResPack, LargeStoredFilesAreCheckedOffTheMainThread) {
    PackPhone phone;
    const std::string big(std::size_t{5} << 20, 'b');
    std::string damaged = big;
    damaged[damaged.size() / 2] = '!';
    phone.serve("AssetsBundle/packs/good.bin", big);
    phone.serve("AssetsBundle/packs/bad.bin", big);
    phone.local("packs/good.bin", big);
    phone.local("packs/bad.bin", damaged);
    const std::string line = "|" + sha256Hex(big) + "|" + std::to_string(big.size()) + "\n";
    phone.pack("x|packs/good.bin" + line + "x|packs/bad.bin" + line);
    phone.launcher().DownLoadResPack();
    ASSERT_TRUE(phone.run([&] { return phone.ended(); }));
    EXPECT_EQ(phone.requests("AssetsBundle/packs/good.bin"), 0);
    EXPECT_EQ(phone.requests("AssetsBundle/packs/bad.bin"), 1);
    EXPECT_TRUE(phone.file("packs/bad.bin") == big);
    EXPECT_EQ(AppStart::_down_index, 2);
}

// A pack file damaged in transit is never stored: a gzip body cut short (whose answer ends
// cleanly), and a body that is not the size the list gives. It is fetched again until whole.
TEST(ResPack, AFileDamagedInTransitIsNotStored) {
    struct Case {
        const char* what;
        std::function<void(PackPhone&)> damage;
    } cases[] = {
        {"gzip cut short", [](PackPhone& p) { p.server.gzipCut(p.path("AssetsBundle/packs/caves/map.json"), 6); }},
        {"not the listed size", [](PackPhone& p) { p.server.answerWith(p.path("AssetsBundle/packs/caves/map.json"), "caves"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackPhone phone;
        c.damage(phone);
        phone.launcher().DownLoadResPack();
        ASSERT_TRUE(phone.settle([&] { return phone.requests("AssetsBundle/packs/caves/map.json") >= 2; }));
        EXPECT_FALSE(files::exists(phone.data("packs/caves/map.json")));
        EXPECT_FALSE(phone.ended());
        EXPECT_TRUE(phone.logged("packs/caves/map.json Error!"));
        phone.server.clearFaults();
        ASSERT_TRUE(phone.settle([&] { return phone.ended(); }));
        EXPECT_EQ(phone.file("packs/caves/map.json"), "caves-map-v1\n");
        EXPECT_EQ(AppStart::_down_index, 7);
    }
}

// Links planted in the data folder, where the pack's files go: no file is written, replaced or
// deleted through one, inside the data folder or outside it, and each is named in the log. A link
// in place of a folder stops the files below it (they are tried again later); a link in place
// of a file is replaced by the file, what it pointed at left as it was.
TEST(ResPack, NothingIsWrittenThroughALink) {
    struct Case {
        const char* what;
        std::string link;    // below the data folder
        bool outside;        // the link points outside the data folder (else at "elsewhere" inside)
        bool folder;         // the link stands for a folder
        const char* logged;
    } cases[] = {
        {"the packs folder, outside", "packs", true, true, "\"packs\" in the data folder is a link"},
        {"the packs folder, inside", "packs", false, true, "\"packs\" in the data folder is a link"},
        {"a folder on the way, outside", "packs/forest", true, true, "\"packs/forest\" in the data folder is a link"},
        {"a file, outside", "packs/forest/map.json", true, false, "the download replaces the link itself"},
        {"a file, inside", "packs/forest/map.json", false, false, "the download replaces the link itself"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackPhone phone;
        TempDir outside;
        const std::string target = c.outside ? outside.path() + "/target" : phone.data("elsewhere");
        if (c.folder) {
            fs::create_directories(target + "/forest");
            put(target + "/forest/map.json", "kept");
            put(target + "/map.json", "kept");
        } else {
            fs::create_directories(fs::path(target).parent_path());
            put(target, "kept");
        }
        fs::create_directories(fs::path(phone.data(c.link)).parent_path());
        fs::create_symlink(target, phone.data(c.link));
        phone.launcher().DownLoadResPack();
        phone.runFor(3);
        // A request for a file below the link fares no better.
        bool answered = false;
        phone.launcher().GetUrlRes("packs/forest/tiles.png", [&] { answered = true; });
        phone.runFor(3);
        EXPECT_TRUE(phone.logged(c.logged));
        // What the link points at is as it was: nothing written, replaced or added there.
        if (c.folder) {
            std::vector<std::string> there;
            for (auto& e : fs::recursive_directory_iterator(target))
                if (e.is_regular_file()) there.push_back(fs::relative(e.path(), target).string());
            std::sort(there.begin(), there.end());
            EXPECT_EQ(there, (std::vector<std::string>{"forest/map.json", "map.json"}));
            EXPECT_EQ(files::readText(target + "/forest/map.json"), "kept");
            EXPECT_TRUE(fs::is_symlink(phone.data(c.link)));
            EXPECT_FALSE(phone.ended());
            EXPECT_FALSE(answered);
        } else {
            EXPECT_EQ(files::readText(target), "kept");
            EXPECT_FALSE(fs::is_symlink(phone.data(c.link)));
            EXPECT_EQ(phone.file(c.link), "forest-map-v1\n");
            EXPECT_TRUE(answered);
        }
        // Files beside the link are stored.
        EXPECT_EQ(phone.file("audio/harbour.ogg"), files::readText(phone.site / "Hollowmere/res/AssetsBundle/audio/harbour.ogg"));
    }
}

// A large pack file cut short is resumed from its partial file with a range guarded by the
// server's validator (nginx), and renamed into place only when whole and the listed file.
TEST(ResPack, ALargeFileCutShortIsResumed) {
    if (test::NginxServer::binary().empty()) GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs nginx-light)";
    PackPhone phone;
    constexpr std::size_t kSize = std::size_t{8} << 20;
    std::string big(kSize, '\0');
    for (std::size_t i = 0; i < kSize; ++i) big[i] = static_cast<char>((i * 131 + i / 4093) & 0xff);
    phone.serve("AssetsBundle/packs/big.bin", big);
    phone.pack("x|packs/big.bin|" + sha256Hex(big) + "|" + std::to_string(kSize) + "\n");
    // nginx's worker may run as another user: the tree is made readable to all.
    fs::permissions(phone.site.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    for (auto& e : fs::recursive_directory_iterator(phone.site.path()))
        fs::permissions(e.path(), fs::perms::group_read | fs::perms::others_read | (e.is_directory() ? fs::perms::group_exec | fs::perms::others_exec : fs::perms::none),
                        fs::perm_options::add);
    TempDir prefix;
    test::NginxServer nginx{prefix.path()};
    unsigned short port = 0;
    bool up = false;
    for (int attempt = 0; attempt < 3 && !up; ++attempt) {
        port = test::freeLoopbackPort();
        std::ostringstream conf;
        conf << "  log_format bytes '$uri $status $body_bytes_sent';\n"
             << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << phone.site.path() << ";\n"
             << "    access_log " << prefix.path() << "/bytes.log bytes;\n    limit_rate 16m;\n  }\n";
        up = nginx.start(conf.str(), {port});
    }
    ASSERT_TRUE(up) << nginx.errorLog();
    AppConst::WebUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
    phone.launcher().DownLoadResPack();
    // Cut once half the file is on the disk.
    auto onDisk = [&] {
        std::uintmax_t most = 0;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(phone.data("packs"), ec))
            if (e.is_regular_file(ec)) most = std::max(most, e.file_size(ec));
        return most;
    };
    ASSERT_TRUE(phone.run([&] { return onDisk() >= kSize / 2; })) << [&] {
        std::string all;
        for (auto& l : phone.client->log->lines()) all += l.text + "\n";
        return all + nginx.errorLog();
    }();
    TransferManager::shared().closeConnections();
    ASSERT_TRUE(phone.run([&] { return phone.ended(); }));
    EXPECT_TRUE(phone.file("packs/big.bin") == big);
    std::istringstream log(files::readText(prefix.path() + "/bytes.log"));
    std::vector<std::string> answers;
    for (std::string line; std::getline(log, line);)
        if (line.find("/big.bin") != std::string::npos) answers.push_back(line);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[1].find(" 206 "), std::string::npos) << answers[1];
    const auto again = std::strtoull(answers[1].substr(answers[1].rfind(' ') + 1).c_str(), nullptr, 10);
    EXPECT_LE(again, kSize / 2 + (kSize / 20)) << answers[1];
    std::printf("pack resume: %llu of %zu bytes fetched again after a cut at %s\n", static_cast<unsigned long long>(again), kSize,
                answers[0].substr(answers[0].rfind(' ') + 1).c_str());
    for (auto& e : fs::directory_iterator(phone.data("packs"))) EXPECT_EQ(e.path().filename(), "big.bin");
}

TEST(ResPackRequests, StoredUnlistedAndOrder) {
    PackPhone phone;
    phone.launcher().DownLoadResPack();
    ASSERT_TRUE(phone.settle([&] { return phone.ended(); }));
    std::vector<std::string> answered;
    auto note = [&](std::string what) { return [&answered, what] { answered.push_back(what); }; };

    // A stored pack file is answered inside the call, with no transfer.
    int before = phone.requests("AssetsBundle/packs/forest/map.json");
    phone.launcher().GetUrlRes("packs/forest/map.json", note("stored"));
    EXPECT_EQ(answered, std::vector<std::string>{"stored"});
    phone.frame();
    EXPECT_EQ(phone.requests("AssetsBundle/packs/forest/map.json"), before);

    // Unlisted files are always fetched and replace the local copy; requests are answered in
    // order, and one that fails goes behind the others until it succeeds.
    phone.local("notes/local.txt", "old");
    phone.serve("AssetsBundle/notes/local.txt", "new");
    phone.serve("AssetsBundle/notes/late.txt", "late");
    phone.serve("AssetsBundle/notes/third.txt", "third");
    phone.server.failWith(phone.path("AssetsBundle/notes/late.txt"), 503);
    answered.clear();
    phone.launcher().GetUrlRes("notes/local.txt", note("local"));
    phone.launcher().GetUrlRes("notes/late.txt", note("late"));
    phone.launcher().GetUrlRes("../outside.txt", note("outside"));
    phone.launcher().GetUrlRes("notes/third.txt", note("third"));
    EXPECT_TRUE(answered.empty());
    ASSERT_TRUE(phone.settle([&] { return answered.size() == 2; }));
    EXPECT_EQ(answered, (std::vector<std::string>{"local", "third"}));
    EXPECT_EQ(phone.file("notes/local.txt"), "new");
    phone.server.clearFaults();
    ASSERT_TRUE(phone.settle([&] { return answered.size() == 3; }));
    EXPECT_EQ(answered.back(), "late");
    EXPECT_EQ(phone.file("notes/late.txt"), "late");
    EXPECT_TRUE(phone.logged("refused resource request \"../outside.txt\""));
    EXPECT_FALSE(files::exists(phone.client->writable.path() + "/outside.txt"));
    phone.settle([] { return false; }, 20);
    EXPECT_EQ(answered.size(), 3u);  // the refused request is never answered
    EXPECT_FALSE(AppStart::_CheckDownEnd.running());
}

// A single-file request stores its file as the pack does: a link at the file is replaced (what
// it pointed at left as it was), a link in place of a folder on the way refuses the file.
TEST(ResPackRequests, NothingIsWrittenThroughALink) {
    PackPhone phone;
    TempDir outside;
    put(outside / "x.txt", "kept");
    fs::create_directories(phone.data("notes"));
    fs::create_symlink(outside / "x.txt", phone.data("notes/x.txt"));
    fs::create_directory_symlink(outside.path(), phone.data("linked"));
    phone.serve("AssetsBundle/notes/x.txt", "x from the server");
    phone.serve("AssetsBundle/linked/y.txt", "y from the server");
    std::vector<std::string> answered;
    phone.launcher().GetUrlRes("notes/x.txt", [&] { answered.push_back("x"); });
    phone.launcher().GetUrlRes("linked/y.txt", [&] { answered.push_back("y"); });
    phone.runFor(3);
    EXPECT_EQ(answered, std::vector<std::string>{"x"});
    EXPECT_FALSE(fs::is_symlink(phone.data("notes/x.txt")));
    EXPECT_EQ(phone.file("notes/x.txt"), "x from the server");
    EXPECT_EQ(files::readText(outside / "x.txt"), "kept");
    EXPECT_FALSE(files::exists(outside / "y.txt"));
    EXPECT_TRUE(phone.logged("linked is a link"));
    EXPECT_TRUE(phone.logged("\"notes/x.txt\" in the data folder is a link; the download replaces the link itself"));
}

// A request for a file that the background download is fetching waits for that transfer instead
// of starting a second one.
TEST(ResPackRequests, AFileBeingFetchedIsAnsweredOnceStored) {
    PackPhone phone;
    phone.pack("x|packs/big.bin\n");
    phone.serve("AssetsBundle/packs/big.bin", std::string(4000, 'b'));
    phone.server.stallBody(phone.path("AssetsBundle/packs/big.bin"), 1000, 300);
    phone.launcher().DownLoadResPack();
    ASSERT_TRUE(phone.run([&] { return phone.requests("AssetsBundle/packs/big.bin") == 1; }));
    bool storedWhenAnswered = false;
    int answers = 0;
    phone.launcher().GetUrlRes("packs/big.bin", [&] {
        ++answers;
        storedWhenAnswered = files::exists(phone.data("packs/big.bin"));
    });
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(phone.run([&] { return answers == 1; }));
    EXPECT_TRUE(storedWhenAnswered);
    EXPECT_EQ(phone.requests("AssetsBundle/packs/big.bin"), 1);
    ASSERT_TRUE(phone.run([&] { return phone.ended(); }));
}

// A request made before the pack list is read fetches a listed file beside the pack's own
// download of it: two transfers at once for one file, each into a file of its own, so the
// stored file is whole whichever renames last.
TEST(ResPackRequests, TwoDownloadsOfOneFileAtOnceStoreItWhole) {
    PackPhone phone;
    std::string big;
    for (int i = 0; big.size() < 200000; ++i) big += std::to_string(i) + ",";
    phone.pack("x|packs/big.bin\n");
    phone.serve("AssetsBundle/packs/big.bin", big);
    phone.server.stallBody(phone.path("AssetsBundle/packs/big.bin"), 50000, 400);
    int answers = 0;
    phone.launcher().GetUrlRes("packs/big.bin", [&] { ++answers; });
    ASSERT_TRUE(phone.run([&] { return phone.requests("AssetsBundle/packs/big.bin") == 1; })) << [&] {
        std::string all;
        for (auto& l : phone.client->log->lines()) all += l.text + "\n";
        return all;
    }();
    phone.launcher().DownLoadResPack();
    ASSERT_TRUE(phone.run([&] { return phone.requests("AssetsBundle/packs/big.bin") == 2; })) << [&] {
        std::string all;
        for (auto& l : phone.client->log->lines()) all += l.text + "\n";
        return all;
    }();
    ASSERT_TRUE(phone.run([&] { return phone.ended() && answers == 1; }));
    EXPECT_TRUE(phone.file("packs/big.bin") == big);
    for (auto& e : fs::directory_iterator(phone.data("packs"))) EXPECT_EQ(e.path().filename(), "big.bin");
    // Neither download failed: neither wrote into the other's file.
    EXPECT_FALSE(phone.logged("packs/big.bin Error!"));
    EXPECT_FALSE(phone.logged("the request for packs/big.bin failed"));
    EXPECT_EQ(phone.requests("AssetsBundle/packs/big.bin"), 2);
}

// The end is reported only with every listed file stored, also when a single-file download has
// the last one in flight when the background download comes to it, and that download fails.
TEST(ResPackRequests, TheEndWaitsForAListedFileThatARequestIsFetching) {
    PackPhone phone;
    phone.pack("x|packs/a.bin\nx|packs/b.bin\n");
    phone.serve("AssetsBundle/packs/a.bin", std::string(2000, 'a'));
    phone.serve("AssetsBundle/packs/b.bin", std::string(2000, 'b'));
    phone.server.stallBody(phone.path("AssetsBundle/packs/a.bin"), 500, 300);
    phone.server.stallBody(phone.path("AssetsBundle/packs/b.bin"), 500, 10000);
    phone.launcher().DownLoadResPack();
    ASSERT_TRUE(phone.run([&] { return phone.requests("AssetsBundle/packs/a.bin") == 1; }));
    int answers = 0;
    phone.launcher().GetUrlRes("packs/b.bin", [&] { ++answers; });
    ASSERT_TRUE(phone.run([&] { return phone.requests("AssetsBundle/packs/b.bin") == 1; }));
    ASSERT_TRUE(phone.run([&] { return files::exists(phone.data("packs/a.bin")); }));
    phone.client->world->frames(10);  // the background download comes to b.bin, still in flight
    EXPECT_FALSE(phone.ended());
    TransferManager::shared().closeConnections();  // the single-file download of b.bin fails
    phone.server.clearFaults();
    ASSERT_TRUE(phone.run([&] { return phone.ended(); }));
    EXPECT_EQ(phone.file("packs/b.bin"), std::string(2000, 'b'));
    ASSERT_TRUE(phone.run([&] { return answers == 1; }));
    EXPECT_EQ(AppStart::_down_index, 2);
}

// A file that keeps failing is tried again and again, and the end waits for it; the attempts
// are counted over one minute of virtual time at 30 frames a second, in the background download
// and for a single-file request.
TEST(ResPack, AFailingFileHoldsTheEndAndItsAttemptsAreSpaced) {
    PackPhone phone;
    phone.client->world->step = 1.0 / 30;
    phone.pack("x|packs/forest/map.json\nx|packs/caves/map.json\nx|packs/caves/tiles.png\n");
    phone.server.failWith(phone.path("AssetsBundle/packs/caves/map.json"), 404);
    phone.launcher().DownLoadResPack();
    ASSERT_TRUE(phone.settle([&] { return phone.requests("AssetsBundle/packs/caves/map.json") > 0; }));
    phone.launcher().GetUrlRes("nowhere/missing.bin", [] { ADD_FAILURE() << "answered without the file"; });
    phone.runFor(60);
    int background = phone.requests("AssetsBundle/packs/caves/map.json");
    int single = phone.requests("AssetsBundle/nowhere/missing.bin");
    int urlLists = phone.server.requestCount("/Hollowmere/UrlManage.txt") - 1;  // one is the background's
    std::cout << "requests in 60 s of virtual time: background " << background << ", single-file " << single
              << " (and " << urlLists << " of the URL list)\n";
    RecordProperty("background_requests_60s", background);
    RecordProperty("single_file_requests_60s", single);
    EXPECT_FALSE(phone.ended());
    EXPECT_EQ(phone.file("packs/forest/map.json"), "forest-map-v1\n");
    EXPECT_LE(background, 7);
    EXPECT_LE(single, 7);
    EXPECT_EQ(phone.loggedCount("packs/caves/map.json Error!"), background);  // once per attempt

    phone.server.clearFaults();
    ASSERT_TRUE(phone.settle([&] { return phone.ended(); }));
    EXPECT_EQ(phone.file("packs/caves/map.json"), "caves-map-v1\n");
    EXPECT_EQ(phone.loggedCount(kEndCall), 1);
    EXPECT_EQ(AppStart::_down_index, 3);
}

TEST(ResPack, RetryPauseDoublesToItsCapAndASuccessResetsIt) {
    RetryPause p;
    double now = 0;
    std::vector<double> pauses;
    for (int i = 0; i < 8; ++i) {
        pauses.push_back(p.failed("f", now));
        EXPECT_TRUE(p.pausing("f", now + pauses.back() - 0.01));
        EXPECT_FALSE(p.pausing("f", now + pauses.back()));
        now += pauses.back();
    }
    EXPECT_EQ(pauses, (std::vector<double>{1, 2, 4, 8, 16, 32, 60, 60}));
    EXPECT_FALSE(p.pausing("other", now));
    p.succeeded("f");
    EXPECT_EQ(p.failed("f", now), 1);
}

// Runs the hollowmere executable's demo against the server; returns its process id.
pid_t spawnDemo(const std::string& dataDir, const std::string& url, const std::string& logFile) {
    const char* argv[] = {HM_HOLLOWMERE_EXE, "--log-file", logFile.c_str(), "demo", "--data-dir", dataDir.c_str(),
                          "--update-server", url.c_str(), nullptr};
    pid_t child = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&child, HM_HOLLOWMERE_EXE, &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return rc == 0 ? child : -1;
}

// The end of a demo's log, where it says why it stopped.
std::string lastLines(const std::string& logFile) {
    std::string all;
    try {
        all = files::readText(logFile);
    } catch (const std::exception& e) {
        return e.what();
    }
    return all.size() > 3000 ? all.substr(all.size() - 3000) : all;
}

// Waits for the child to exit on its own; kills it after the limit. True when it exited with 0.
bool finishes(pid_t child, int limitSeconds = 120) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A client killed during the pack download keeps what it had stored; the next start goes on from
// "ResPackIndex", fetches the rest and ends; the start after that finds "ResPack" and fetches
// nothing.
TEST(ResPack, KilledDuringThePackDownloadTheNextStartFinishesIt) {
    TempDir site, dataDir;
    fs::copy(HM_EXAMPLE_SERVER_DIR, site.path(), fs::copy_options::recursive);
    const std::string theme = "/Hollowmere/res/AssetsBundle/packs/forest/theme.ogg";
    // A large theme, published into the pack with the sample key like the rest of it.
    TempDir packFolder;
    fs::copy(HM_SOURCE_DIR "/examples/pack", packFolder.path(), fs::copy_options::recursive);
    packFolder.write("packs/forest/theme.ogg", std::string(200000, 'T'));
    planPack({site.path(), packFolder.path(), true, true, HM_SOURCE_DIR "/examples/keys/sample-publisher.key"}).writes.run();
    DevHttpServer server(site.path());
    server.start();
    server.stallBody(theme, 100000, 20000);
    const std::string data = dataDir.path() + "/hollowmere/";
    auto prefs = [&] { return parsePreferences(files::readText(dataDir / Preferences::fileName())).values; };

    pid_t child = spawnDemo(dataDir.path(), server.baseUrl(), dataDir / "first.log");
    ASSERT_GT(child, 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server.requestCount(theme) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(server.requestCount(theme), 1);
    auto stored = prefs();
    ASSERT_TRUE(stored.count("ResPackIndex"));
    const int index = stored["ResPackIndex"];
    EXPECT_GE(index, 3);  // the three listed before it
    EXPECT_FALSE(stored.count("ResPack"));
    EXPECT_FALSE(files::exists(data + "packs/forest/theme.ogg"));  // nothing half-written
    EXPECT_EQ(files::readText(data + "packs/caves/tiles.png"), "caves-tiles-v1\n");

    server.clearFaults();
    ASSERT_TRUE(finishes(spawnDemo(dataDir.path(), server.baseUrl(), dataDir / "second.log")))
        << lastLines(dataDir / "second.log");
    std::string second = files::readText(dataDir / "second.log");
    EXPECT_NE(second.find("GameStart.DownResEndCallBack"), std::string::npos);
    // Each listed file counted once, whether found present or fetched.
    EXPECT_NE(second.find("the pack download has ended, 7 of 7"), std::string::npos) << second;
    EXPECT_EQ(prefs()["ResPack"], 1);
    EXPECT_EQ(files::readText(data + "packs/forest/theme.ogg"), std::string(200000, 'T'));
    EXPECT_EQ(files::readText(data + "packs/forest/tiles.png"), "forest-tiles-v1\n");

    const int lists = server.requestCount("/Hollowmere/res/UpdateFile/DownResPack.txt");
    ASSERT_TRUE(finishes(spawnDemo(dataDir.path(), server.baseUrl(), dataDir / "third.log")))
        << lastLines(dataDir / "third.log");
    EXPECT_NE(files::readText(dataDir / "third.log").find("ResPack: started at 1 of 1"), std::string::npos);
    // No background download; with a trusted key the module's single-file request reads the
    // signed pack list once, to learn what it may store.
    EXPECT_EQ(server.requestCount("/Hollowmere/res/UpdateFile/DownResPack.txt"), lists + (UpdateTrust::enabled() ? 1 : 0));
}

// The sample pack, signed by the publishing tools, with the build's trusted key.
TEST(SignedPack, OnlyWhatTheSignedPackListDescribesIsStored) {
    {
        PackPhone phone(PlatformKind::Android, true);
        phone.launcher().DownLoadResPack();
        ASSERT_TRUE(phone.settle([&] { return phone.ended(); }));
        EXPECT_EQ(phone.file("packs/caves/map.json"), files::readText(phone.site / "Hollowmere/res/AssetsBundle/packs/caves/map.json"));
        // A request for a file the list does not name is refused, its callback never called.
        bool answered = false;
        phone.serve("AssetsBundle/notes/unlisted.txt", "unlisted");
        phone.launcher().GetUrlRes("notes/unlisted.txt", [&] { answered = true; });
        phone.runFor(2);
        EXPECT_FALSE(answered);
        EXPECT_FALSE(files::exists(phone.data("notes/unlisted.txt")));
        EXPECT_TRUE(phone.logged("refused resource request \"notes/unlisted.txt\": the signed pack list does not name it"));
    }
    {
        // A pack file changed on the server, its size kept: refused at every attempt, never stored.
        PackPhone phone(PlatformKind::Android, true);
        const std::string served = files::readText(phone.site / "Hollowmere/res/AssetsBundle/packs/caves/map.json");
        phone.serve("AssetsBundle/packs/caves/map.json", std::string(served.size(), '#'));
        phone.launcher().DownLoadResPack();
        phone.runFor(5);
        EXPECT_FALSE(phone.ended());
        EXPECT_FALSE(files::exists(phone.data("packs/caves/map.json")));
        EXPECT_TRUE(phone.logged("packs/caves/map.json is refused: its SHA-256"));
        // A single-file request for it is refused the same way.
        bool answered = false;
        phone.launcher().GetUrlRes("packs/caves/map.json", [&] { answered = true; });
        phone.runFor(2);
        EXPECT_FALSE(answered);
        EXPECT_FALSE(files::exists(phone.data("packs/caves/map.json")));
    }
    {
        // A pack list without its signature ends the pack download with the reason, nothing stored;
        // a single-file request cannot be served either.
        PackPhone phone(PlatformKind::Android, true);
        fs::remove(phone.site / "Hollowmere/res/UpdateFile/DownResPack.txt.sig");
        phone.launcher().DownLoadResPack();
        ASSERT_TRUE(phone.settle([&] { return phone.logged("the pack list is refused: its signature"); }));
        bool answered = false;
        phone.launcher().GetUrlRes("packs/caves/map.json", [&] { answered = true; });
        phone.runFor(2);
        EXPECT_FALSE(answered);
        EXPECT_FALSE(phone.ended());
        EXPECT_FALSE(files::exists(phone.data("packs/caves/map.json")));
    }
}

}  // namespace
}  // namespace hm
