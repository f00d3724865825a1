// The update download with files fetched ahead (--prefetch) against nginx through a proxy that
// adds a network's round trip (delay_proxy.h; 20 ms and 100 ms), in real time at 60 fps: a later
// start finds one newer version whose list names 1,000 files of 4 KiB, the offer is accepted, and
// the time from the press to the module loading is measured for --prefetch 0 and --prefetch 8,
// beside two baselines on the same server and proxy, each storing every file through a temporary
// file and a rename:
//   - sequential curl: one reused easy handle, one file after the other on a kept-alive connection;
//   - parallel curl: a multi handle with 8 transfers at a time (kept-alive connections);
// and the one-frame-per-file floor (1,000 frames at 60 fps), the least the launcher's shape allows.
// Each figure is a median [lowest-highest] over --runs rounds (default 3), alternating the order;
// the ratio of --prefetch 8 to --prefetch 0 is taken within each round. At 100 ms --prefetch 0 and
// sequential curl (about two minutes a round each) run once; --full runs them every round.
// Options: --small N --runs N --full.
#include <curl/curl.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "delay_proxy.h"
#include "launcher_update_run.h"
#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "platform/system/files.h"
#include "platform/system/preferences.h"
#include "platform/transfer/transfer_manager.h"
#include "spread.h"
#include "support/client.h"
#include "support/nginx_server.h"
#include "support/trusted_key.h"
#include "ui/panels/prompt_ui.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kFps = 60;
constexpr int kParallel = 8;

struct Tree {
    hm::test::TempDir site;
    std::vector<std::string> paths;  // below AssetsBundle/

    explicit Tree(int small) {
        const std::string res = "Hollowmere/res/";
        site.write("Hollowmere/UrlManage.txt", "200|/res/|/res/");
        site.write(res + "Md5.txt", hm::files::readText(HM_SIM_DIR "/ios/Data/Raw/Md5.txt"));
        site.write(res + "OpenServiceNotice.txt", "false");
        std::string list;
        const std::string kb4(4096, 's');
        for (int i = 0; i < small; ++i) {
            std::string p = "small/" + std::to_string(i / 100) + "/" + std::to_string(i) + ".bin";
            site.write(res + "AssetsBundle/" + p, kb4);
            paths.push_back(p);
            list += "x|" + p + "\n";
        }
        site.write(res + "UpdateFile/1101.txt", list);
        site.write(res + "VersionManage.txt", "1|v1.0.1|" + std::to_string(small * 4096 / 1048576.0));
        // nginx's workers read the tree as any user would.
        for (auto& e : fs::recursive_directory_iterator(site.path()))
            ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
        ::chmod(site.path().c_str(), 0755);
    }
};

// The launcher on a later start at 60 fps with `prefetch` files ahead: seconds from the press to
// the module loading.
double launcherRun(const Tree& tree, const std::string& baseUrl, int prefetch) {
    hm::AppConst::Prefetch = prefetch;
    const double seconds = hm::bench::launcherUpdateRun(tree.paths, baseUrl, kFps, "prefetch bench").seconds;
    hm::AppConst::Prefetch = 0;
    return seconds;
}

size_t append(char* d, size_t s, size_t n, void* u) {
    static_cast<std::string*>(u)->append(d, s * n);
    return s * n;
}

void store(const std::string& folder, const std::string& path, const std::string& body) {
    const std::string target = folder + "/" + path;
    hm::files::createDirectories(hm::files::parentFolder(target));
    hm::files::writeAtomic(target, body);
}

// One reused easy handle: the list, then every file in turn.
double curlSequential(const Tree& tree, const std::string& baseUrl) {
    hm::test::TempDir out;
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    auto start = Clock::now();
    curl_easy_setopt(easy, CURLOPT_URL, (baseUrl + "Hollowmere/res/UpdateFile/1101.txt").c_str());
    curl_easy_perform(easy);
    for (auto& p : tree.paths) {
        body.clear();
        curl_easy_setopt(easy, CURLOPT_URL, (baseUrl + "Hollowmere/res/AssetsBundle/" + p).c_str());
        if (curl_easy_perform(easy) != CURLE_OK) std::fprintf(stderr, "curl: %s failed\n", p.c_str());
        store(out.path(), p, body);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    curl_easy_cleanup(easy);
    return seconds;
}

// A multi handle keeping kParallel transfers going; each file stored as it completes.
double curlParallel(const Tree& tree, const std::string& baseUrl) {
    hm::test::TempDir out;
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    struct Slot {
        CURL* easy;
        std::string body;
        std::size_t index;
    };
    std::vector<Slot> slots(kParallel);
    auto start = Clock::now();
    {
        CURL* easy = curl_easy_init();
        std::string body;
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(easy, CURLOPT_URL, (baseUrl + "Hollowmere/res/UpdateFile/1101.txt").c_str());
        curl_easy_perform(easy);
        curl_easy_cleanup(easy);
    }
    std::size_t next = 0, finished = 0;
    auto launch = [&](Slot& s) {
        s.index = next++;
        s.body.clear();
        curl_easy_setopt(s.easy, CURLOPT_URL, (baseUrl + "Hollowmere/res/AssetsBundle/" + tree.paths[s.index]).c_str());
        curl_multi_add_handle(multi, s.easy);
    };
    for (auto& s : slots) {
        s.easy = curl_easy_init();
        curl_easy_setopt(s.easy, CURLOPT_WRITEFUNCTION, append);
        curl_easy_setopt(s.easy, CURLOPT_WRITEDATA, &s.body);
        curl_easy_setopt(s.easy, CURLOPT_PRIVATE, &s);
        if (next < tree.paths.size()) launch(s);
    }
    while (finished < tree.paths.size()) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            Slot* s = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &s);
            if (m->data.result != CURLE_OK) std::fprintf(stderr, "curl: %s failed\n", tree.paths[s->index].c_str());
            curl_multi_remove_handle(multi, s->easy);
            store(out.path(), tree.paths[s->index], s->body);
            ++finished;
            if (next < tree.paths.size()) launch(*s);
        }
        if (finished < tree.paths.size()) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& s : slots) curl_easy_cleanup(s.easy);
    curl_multi_cleanup(multi);
    return seconds;
}

std::string figure(const std::vector<double>& v, const char* unit) {
    if (v.empty()) return "-";
    auto s = hm::bench::spread(v);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f%s [%.2f-%.2f]", s.median, unit, s.low, s.high);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    int small = 1000, runs = 3;
    bool full = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--full")) full = true;
        else if (i + 1 < argc && !std::strcmp(argv[i], "--small")) small = std::atoi(argv[++i]);
        else if (i + 1 < argc && !std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[++i]);
    }
    if (hm::test::NginxServer::binary().empty()) {
        std::printf("prefetch bench: nginx is not installed (scripts/setup.sh installs nginx-light); skipped\n");
        return 0;
    }
    hm::Log::clearSinks();
    Tree tree(small);
    hm::test::TempDir prefix;
    hm::test::NginxServer nginx(prefix.path());
    unsigned short port = 0;
    bool up = false;
    for (int attempt = 0; attempt < 3 && !up; ++attempt) {
        port = hm::test::freeLoopbackPort();
        std::ostringstream s;
        s << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << tree.site.path()
          << ";\n    keepalive_requests 100000;\n    access_log off;\n  }\n";
        up = nginx.start(s.str(), {port});
    }
    if (!up) {
        std::fprintf(stderr, "prefetch bench: nginx did not start: %s\n", nginx.errorLog().c_str());
        return 1;
    }
    const double floorSeconds = small / kFps;
    std::printf("update download through a delaying proxy to nginx: %d x 4 KiB in one version, %.0f fps; "
                "the one-frame-per-file floor is %.2f s; medians [lowest-highest] of %d rounds\n",
                small, kFps, floorSeconds, runs);
    for (int rtt : {20, 100}) {
        hm::bench::DelayProxy proxy(port, rtt);
        const std::string base = "http://127.0.0.1:" + std::to_string(proxy.port()) + "/";
        std::vector<double> p0, p8, seq, par, ratio, toFloor;
        for (int r = 0; r < runs; ++r) {
            const bool slowOnes = rtt == 20 || full || r == 0;
            double a = 0, b = 0;
            if (r % 2) {
                b = launcherRun(tree, base, 8);
                if (slowOnes) a = launcherRun(tree, base, 0);
                par.push_back(curlParallel(tree, base));
                if (slowOnes) seq.push_back(curlSequential(tree, base));
            } else {
                if (slowOnes) seq.push_back(curlSequential(tree, base));
                par.push_back(curlParallel(tree, base));
                if (slowOnes) a = launcherRun(tree, base, 0);
                b = launcherRun(tree, base, 8);
            }
            p8.push_back(b);
            toFloor.push_back(b / floorSeconds);
            if (slowOnes) {
                p0.push_back(a);
                ratio.push_back(b / a);
            }
        }
        std::printf("  %3d ms round trip:\n"
                    "    --prefetch 0      %s\n"
                    "    --prefetch 8      %s   %s the floor (goal <= 1.10)   %s --prefetch 0 in the same round%s\n"
                    "    sequential curl   %s\n"
                    "    parallel curl (%d) %s\n",
                    rtt, figure(p0, " s").c_str(), figure(p8, " s").c_str(), figure(toFloor, "x").c_str(),
                    figure(ratio, "x").c_str(), rtt == 20 ? " (goal <= 0.60)" : "", figure(seq, " s").c_str(), kParallel,
                    figure(par, " s").c_str());
        std::fflush(stdout);
    }
    return 0;
}
