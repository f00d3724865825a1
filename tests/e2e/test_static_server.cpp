// The phone start against nginx serving the sample update-server tree, over HTTP and HTTPS, with
// what real static servers do that the development server does not: gzip and chunked text,
// HTTP/2 over TLS, ETag and Last-Modified headers, redirects, HTML error pages, and bad
// certificates that must be refused with their reason; the publisher's check of the same tree over
// HTTPS with the test's own authority.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "platform/system/files.h"
#include "platform/system/preferences.h"
#include "platform/transfer/transfer_manager.h"
#include "support/reindexed.h"
#include "support/prompts.h"
#include "support/client.h"
#include "support/executable.h"
#include "support/nginx_server.h"
#include "support/test_certificates.h"
#include "support/transfer_wait.h"
#include "ui/panels/prompt_ui.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::Executable;
using test::TempDir;

// Every site of the suite on one nginx: the sample tree over plain HTTP, over HTTPS with a good
// certificate of the test's own authority, three HTTPS sites whose certificates must be refused,
// and the two directions of a redirect between the schemes.
class StaticServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (test::NginxServer::binary().empty()) return;
        suite_ = new Suite;
        if (!suite_->up) {
            delete suite_;
            suite_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete suite_;
        suite_ = nullptr;
    }
    void SetUp() override {
        if (test::NginxServer::binary().empty())
            GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs nginx-light): the static-server suite is skipped";
        ASSERT_NE(suite_, nullptr) << "nginx did not start";
        savedUrl_ = AppConst::WebUrl;
        savedCa_ = TransferManager::shared().settings.caFile;
        TransferManager::shared().settings.caFile = suite_->tls.path() + "/ca.pem";
    }
    void TearDown() override {
        if (!suite_) return;
        TransferManager::shared().closeConnections();
        AppConst::WebUrl = savedUrl_;
        TransferManager::shared().settings.caFile = savedCa_;
    }

    struct Suite {
        TempDir site, prefix, tls;
        test::NginxServer nginx{prefix.path()};
        unsigned short http = 0, https = 0, expired = 0, wrongHost = 0, unknownCa = 0, upgrade = 0, downgrade = 0;
        bool up = false;

        Suite() {
            fs::copy(HM_EXAMPLE_SERVER_DIR, site.path(), fs::copy_options::recursive);
            // nginx's workers may run as another user: the tree must be readable to them.
            ::chmod(site.path().c_str(), 0755);
            for (auto& e : fs::recursive_directory_iterator(site.path()))
                ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
            test::CertificateAuthority ca("hollowmere test authority"), stranger("an authority nobody trusts");
            const std::string t = tls.path() + "/";
            ca.writeCertificate(t + "ca.pem");
            ca.issue("IP:127.0.0.1,DNS:localhost", t + "good.pem", t + "good.key");
            ca.issue("IP:127.0.0.1,DNS:localhost", t + "expired.pem", t + "expired.key", -30, -1);
            ca.issue("DNS:updates.example.invalid", t + "wrong-host.pem", t + "wrong-host.key");
            stranger.issue("IP:127.0.0.1,DNS:localhost", t + "stranger.pem", t + "stranger.key");
            for (int attempt = 0; attempt < 3 && !up; ++attempt) {
                http = test::freeLoopbackPort(), https = test::freeLoopbackPort();
                expired = test::freeLoopbackPort(), wrongHost = test::freeLoopbackPort();
                unknownCa = test::freeLoopbackPort(), upgrade = test::freeLoopbackPort();
                downgrade = test::freeLoopbackPort();
                auto tlsSite = [&](unsigned short port, const std::string& cert, const std::string& extra = "") {
                    return "  server { listen 127.0.0.1:" + std::to_string(port) + " ssl http2; root " + site.path() +
                           "; ssl_certificate " + t + cert + ".pem; ssl_certificate_key " + t + cert + ".key; " +
                           extra + "}\n";
                };
                std::string servers =
                    "  server { listen 127.0.0.1:" + std::to_string(http) + "; root " + site.path() + "; }\n" +
                    tlsSite(https, "good") + tlsSite(expired, "expired") + tlsSite(wrongHost, "wrong-host") +
                    tlsSite(unknownCa, "stranger") +
                    "  server { listen 127.0.0.1:" + std::to_string(upgrade) +
                    "; return 301 https://127.0.0.1:" + std::to_string(https) + "$request_uri; }\n" +
                    tlsSite(downgrade, "good", "return 302 http://127.0.0.1:" + std::to_string(http) + "$request_uri; ");
                up = nginx.start(servers, {http, https, expired, wrongHost, unknownCa, upgrade, downgrade});
            }
            if (!up) ADD_FAILURE() << "nginx did not start:\n" << nginx.errorLog();
        }
        std::string url(const char* scheme, unsigned short port) const {
            return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/";
        }
        std::string served(const std::string& rel) const { return files::readText(site.path() + "/Hollowmere/res/" + rel); }
    };
    static Suite* suite_;
    std::string savedUrl_, savedCa_;
};
StaticServer::Suite* StaticServer::suite_ = nullptr;

std::string joined(const CaptureLogSink& log) {
    std::string all;
    for (auto& l : log.lines()) all += l.text + "\n";
    return all;
}

// A simulated Android phone on its first start, pointed at one of the suite's sites.
struct Phone {
    std::unique_ptr<test::Client> client = std::make_unique<test::Client>(PlatformKind::Android);

    explicit Phone(const std::string& baseUrl) {
        AppConst::WebUrl = baseUrl;
        device().installLocation = HM_SIM_DIR "/android/base.apk";
    }
    std::string data(const std::string& rel) const { return client->writable.path() + "/hollowmere/" + rel; }
    bool run(const std::function<bool()>& until) { return test::runUntil(*client->world, until, 20); }
    bool loading() const { return client->log->contains("launcher: LoadHotFixAssembly"); }
    PromptUI* prompt() { return test::shownPrompt(client->scene()); }
    void accept(PromptUI* p) { test::pressPromptButton(client->scene(), *p); }
    // First start up to the update offer, accepted, then the whole download.
    void update() {
        client->start();
        ASSERT_TRUE(run([&] { return prompt() != nullptr; })) << joined(*client->log);
        accept(prompt());
        ASSERT_TRUE(run([&] { return loading(); })) << joined(*client->log);
    }
};

bool hasLine(const std::string& log, const std::string& start, const std::string& part) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(StaticServer, UpdateOverHttpThenOverHttpsThenNothingNewer) {
    for (const char* scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        unsigned short port = std::string(scheme) == "http" ? suite_->http : suite_->https;
        Phone phone(suite_->url(scheme, port));
        phone.update();
        EXPECT_EQ(files::readText(phone.data("GameVersion.txt")), "v1.0.3");
        for (const char* rel : {"ui/icons/sword.png", "ui/banners/event.png", "config/game.json"})
            EXPECT_EQ(files::readText(phone.data(rel)), suite_->served(std::string("AssetsBundle/") + rel)) << rel;
        EXPECT_TRUE(phone.client->log->texts(LogLevel::Error).empty()) << joined(*phone.client->log);

        // A later start on the same data folder: nothing newer, straight to the module.
        phone.client->world = std::make_unique<test::World>();
        phone.client->log->clear();
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.loading(); }));
        EXPECT_EQ(phone.prompt(), nullptr);
    }
    const std::string log = suite_->nginx.accessLog();
    const std::string http = std::to_string(suite_->http) + " ", https = std::to_string(suite_->https) + " ";
    // The text files came gzipped (and so chunked, without a length), the TLS site spoke HTTP/2.
    EXPECT_FALSE(hasLine(log, http + "/Hollowmere/res/VersionManage.txt 200 HTTP/1.1 -", ""));
    EXPECT_TRUE(hasLine(log, http + "/Hollowmere/res/VersionManage.txt 200 HTTP/1.1", "")) << log;
    EXPECT_TRUE(hasLine(log, https + "/Hollowmere/res/VersionManage.txt 200 HTTP/2.0", "")) << log;
}

TEST_F(StaticServer, RedirectsOnlyUpgradeTheScheme) {
    {
        SCOPED_TRACE("http to https is followed");
        Phone phone(suite_->url("http", suite_->upgrade));
        phone.update();
        EXPECT_EQ(files::readText(phone.data("GameVersion.txt")), "v1.0.3");
    }
    {
        SCOPED_TRACE("https to http is not");
        std::string before = suite_->nginx.accessLog();
        Phone phone(suite_->url("https", suite_->downgrade));
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.client->log->contains("v_www.error = "); }));
        EXPECT_EQ(phone.prompt(), nullptr);
        // The plain site never saw the request the redirect pointed at.
        std::string after = suite_->nginx.accessLog().substr(before.size());
        EXPECT_FALSE(hasLine(after, std::to_string(suite_->http) + " ", "UrlManage.txt")) << after;
    }
}

TEST_F(StaticServer, BadCertificatesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        unsigned short StaticServer::Suite::*port;
        const char* reason;
    } cases[] = {
        {"expired", &Suite::expired, "certificate has expired"},
        {"another host's", &Suite::wrongHost, "subject name"},
        {"an unknown authority's", &Suite::unknownCa, "unable to get local issuer certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Phone phone(suite_->url("https", suite_->*c.port));
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.client->log->contains("v_www.error = "); }));
        EXPECT_TRUE(phone.client->log->contains(c.reason)) << joined(*phone.client->log);
        EXPECT_EQ(phone.prompt(), nullptr);
        EXPECT_FALSE(phone.loading());
    }
    // The system's bundle does not know the test's authority: the good site is refused too.
    TransferManager::shared().settings.caFile.clear();
    Phone phone(suite_->url("https", suite_->https));
    phone.client->start();
    ASSERT_TRUE(phone.run([&] { return phone.client->log->contains("v_www.error = "); }));
    EXPECT_TRUE(phone.client->log->contains("certificate")) << joined(*phone.client->log);
}

TEST_F(StaticServer, AnHtmlErrorPageIsNeverStored) {
    // A version whose list names a file the server does not have: nginx answers 404 with an
    // HTML page, which must not become the file, and the version is not recorded.
    const std::string res = suite_->site.path() + "/Hollowmere/res/";
    const std::string versions = files::readText(res + "VersionManage.txt");
    const std::string root = suite_->site.path(), index = root + "/Hollowmere/TreeIndex.txt";
    const std::string signedIndex = files::readText(index);
    test::writeIndexed(root, "Hollowmere/res/VersionManage.txt", versions + "\n1|v1.0.4|0.1");
    test::writeIndexed(root, "Hollowmere/res/UpdateFile/1104.txt", "u5|ui/icons/missing.png");
    for (auto& f : {res + "UpdateFile/1104.txt", res + "VersionManage.txt", index}) ::chmod(f.c_str(), 0644);
    Phone phone(suite_->url("https", suite_->https));
    phone.update();
    files::writeAtomic(res + "VersionManage.txt", versions);
    files::writeAtomic(index, signedIndex);
    for (auto& f : {res + "VersionManage.txt", index}) ::chmod(f.c_str(), 0644);
    EXPECT_FALSE(files::exists(phone.data("ui/icons/missing.png")));
    EXPECT_EQ(files::readText(phone.data("GameVersion.txt")), "v1.0.3");
    EXPECT_TRUE(phone.client->log->contains("404")) << joined(*phone.client->log);
}

// `check` reads an HTTPS tree of a private authority when given its certificate, as the client
// does; without it the certificate is not verified and the tree cannot be read.
TEST_F(StaticServer, CheckReadsAnHttpsTreeWithTheGivenAuthority) {
    const std::string url = suite_->url("https", suite_->https);
    const test::Spawn server = test::Spawn().running(HM_SERVER_EXE).withErrorsApart();
    Executable trusted({"check", url, "--local-version", "v1.0.0", "--ca-file", suite_->tls.path() + "/ca.pem"}, server);
    EXPECT_EQ(trusted.finish(std::chrono::seconds(60)), 0) << trusted.output << trusted.errors;
    Executable untrusted({"check", url, "--local-version", "v1.0.0"}, server);
    EXPECT_EQ(untrusted.finish(std::chrono::seconds(60)), 1) << untrusted.output << untrusted.errors;
    EXPECT_NE(untrusted.output.find("certificate"), std::string::npos) << untrusted.output;
}

}  // namespace
}  // namespace hm
