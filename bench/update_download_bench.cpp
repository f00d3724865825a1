// The update download as a phone runs it: a later start finds one newer version whose list
// names 1,000 files of 4 KiB and 10 of 8 MiB on the development server; the offer is accepted
// and the launcher fetches and stores every file, one after the other, in real time at 60 and at
// 30 frames per second. Measured from the press to the module loading, against two baselines:
//   - curl: one reused easy handle fetching the same files one after the other over one kept-
//     alive connection and storing each the same way (temporary file, then rename);
//   - the frame floor: one frame per file, the least that the launcher's shape (a stepwise task
//     that waits for each transfer) allows.
// Each case runs three times, alternating with curl; printed are medians and the spread.
// Options: --small N --large N --runs N --rtt-ms N (a delay of each answer, as a round trip).
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher_update_run.h"
#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "platform/system/files.h"
#include "platform/system/preferences.h"
#include "platform/transfer/transfer_manager.h"
#include "support/client.h"
#include "support/trusted_key.h"
#include "tools/dev_server/dev_http_server.h"
#include "ui/panels/prompt_ui.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Tree {
    hm::test::TempDir site;
    std::vector<std::string> paths;  // below AssetsBundle/
    double bytes = 0;

    Tree(int small, int large) {
        const std::string res = "Hollowmere/res/";
        site.write("Hollowmere/UrlManage.txt", "200|/res/|/res/");
        site.write(res + "Md5.txt", hm::files::readText(HM_SIM_DIR "/ios/Data/Raw/Md5.txt"));
        site.write(res + "OpenServiceNotice.txt", "false");
        std::string list;
        std::string kb4(4096, 's'), mb8(8u << 20, 'l');
        for (int i = 0; i < small + large; ++i) {
            std::string p = (i < small ? "small/" : "large/") + std::to_string(i) + ".bin";
            site.write(res + "AssetsBundle/" + p, i < small ? kb4 : mb8);
            bytes += i < small ? 4096.0 : double(8u << 20);
            paths.push_back(p);
            list += "x|" + p + "\n";
        }
        site.write(res + "UpdateFile/1101.txt", list);
        site.write(res + "VersionManage.txt", "1|v1.0.1|" + std::to_string(bytes / 1048576.0));
    }
};

using Run = hm::bench::UpdateRun;

// The launcher on a later start, driven by the real-time frame loop at `fps`.
Run launcherRun(const Tree& tree, const std::string& baseUrl, double fps) {
    return hm::bench::launcherUpdateRun(tree.paths, baseUrl, fps, "update bench");
}

size_t append(char* d, size_t s, size_t n, void* u) {
    static_cast<std::string*>(u)->append(d, s * n);
    return s * n;
}

// curl, one file after the other on one connection, each stored through a temporary file.
double curlRun(const Tree& tree, const std::string& baseUrl) {
    hm::test::TempDir out;
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    auto start = Clock::now();
    std::string list;
    curl_easy_setopt(easy, CURLOPT_URL, (baseUrl + "Hollowmere/res/UpdateFile/1101.txt").c_str());
    curl_easy_perform(easy);
    for (auto& p : tree.paths) {
        body.clear();
        curl_easy_setopt(easy, CURLOPT_URL, (baseUrl + "Hollowmere/res/AssetsBundle/" + p).c_str());
        if (curl_easy_perform(easy) != CURLE_OK) std::fprintf(stderr, "curl: %s failed\n", p.c_str());
        const std::string target = out.path() + "/" + p;
        hm::files::createDirectories(hm::files::parentFolder(target));
        hm::files::writeAtomic(target, body);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    curl_easy_cleanup(easy);
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double spread(const std::vector<double>& v) {
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

}  // namespace

int main(int argc, char** argv) {
    int small = 1000, large = 10, runs = 3, rtt = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        int v = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--small")) small = v;
        else if (!std::strcmp(argv[i], "--large")) large = v;
        else if (!std::strcmp(argv[i], "--runs")) runs = v;
        else if (!std::strcmp(argv[i], "--rtt-ms")) rtt = v;
    }
    hm::Log::clearSinks();
    std::vector<std::pair<int, int>> cases = {{small, large}};
    if (argc == 1) cases.push_back({0, large});  // the large files alone: throughput against curl
    for (auto [nSmall, nLarge] : cases) {
        Tree tree(nSmall, nLarge);
        hm::DevHttpServer server(tree.site.path());
        server.start();
        server.delayEveryAnswer(rtt);
        const double files = nSmall + nLarge;
        std::printf("update download: %d x 4 KiB + %d x 8 MiB in one version, answers delayed %d ms\n", nSmall, nLarge,
                    rtt);
        for (double fps : {60.0, 30.0}) {
            std::vector<double> ours, frames, theirs, ratio;
            for (int r = 0; r < runs; ++r) {
                Run a;
                double b = 0;
                if (r % 2) {
                    a = launcherRun(tree, server.baseUrl(), fps);
                    b = curlRun(tree, server.baseUrl());
                } else {
                    b = curlRun(tree, server.baseUrl());
                    a = launcherRun(tree, server.baseUrl(), fps);
                }
                ours.push_back(a.seconds);
                frames.push_back(a.frames / files);
                theirs.push_back(b);
                ratio.push_back(b / a.seconds);
            }
            const double floorSeconds = files / fps;
            std::printf("  %2.0f fps: launcher %7.2f s (spread %.2f), %.2f frames per file, %.1f MB/s; curl %6.2f s "
                        "(spread %.2f), %.1f MB/s; speed ratio to curl %.2f; time to the one-frame-per-file floor "
                        "(%.2f s) %.2f\n",
                        fps, median(ours), spread(ours), median(frames), tree.bytes / median(ours) / 1e6, median(theirs),
                        spread(theirs), tree.bytes / median(theirs) / 1e6, median(ratio), floorSeconds,
                        median(ours) / floorSeconds);
        }
        server.stop();
    }
    return 0;
}
