// HTTP transfers against the floor, in one run: 1,000 files of 4 KiB and 20 files of 8 MiB
// fetched one after the other from the local development server, first through the client's
// transfers paced as the product paces them (60 frames per second, the rest of each frame spent
// waiting on the transfers' sockets; a file is taken up in the frame after it arrived), then with
// one reused curl easy handle (the floor). Each set is measured three times, alternating which
// goes first; the ratios are medians of side-by-side runs; CPU time is printed beside speed.
#include <curl/curl.h>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/frame/frame_loop.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/transfer_manager.h"
#include "tools/dev_server/dev_http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double seconds = 0;
    double bytes = 0;
    double cpu = 0;  // process CPU seconds
};

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

constexpr double kFps = 60;

size_t append(char* d, size_t s, size_t n, void* u) {
    static_cast<std::string*>(u)->append(d, s * n);
    return s * n;
}

Result floorRun(const std::vector<std::string>& urls) {
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    Result r;
    auto start = Clock::now();
    double cpu0 = cpuSeconds();
    for (auto& u : urls) {
        body.clear();
        curl_easy_setopt(easy, CURLOPT_URL, u.c_str());
        if (curl_easy_perform(easy) != CURLE_OK) std::fprintf(stderr, "floor: %s failed\n", u.c_str());
        r.bytes += static_cast<double>(body.size());
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpu = cpuSeconds() - cpu0;
    curl_easy_cleanup(easy);
    return r;
}

Result ourRun(hm::FrameLoop& loop, const std::vector<std::string>& urls) {
    Result r;
    auto start = Clock::now();
    double cpu0 = cpuSeconds();
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kFps));
    auto nextFrame = Clock::now();
    for (auto& u : urls) {
        auto t = hm::HttpTransfer::Get(u);
        while (!t->isDone()) {
            nextFrame += frame;
            hm::TransferManager::shared().waitAndPump(nextFrame);
            loop.tick(1.0 / kFps);
        }
        if (!t->error().empty()) std::fprintf(stderr, "client: %s: %s\n", u.c_str(), t->error().c_str());
        r.bytes += static_cast<double>(t->size());
        t->release();
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpu = cpuSeconds() - cpu0;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* what, std::size_t files, const std::vector<Result>& ours, const std::vector<Result>& floor) {
    std::vector<double> oursRate, floorRate, ratio, perFile;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        oursRate.push_back(ours[i].bytes / ours[i].seconds);
        floorRate.push_back(floor[i].bytes / floor[i].seconds);
        ratio.push_back((ours[i].bytes / ours[i].seconds) / (floor[i].bytes / floor[i].seconds));
        perFile.push_back(ours[i].seconds / floor[i].seconds);
    }
    double secOurs = median([&] { std::vector<double> v; for (auto& r : ours) v.push_back(r.seconds); return v; }());
    double secFloor = median([&] { std::vector<double> v; for (auto& r : floor) v.push_back(r.seconds); return v; }());
    double cpuOurs = median([&] { std::vector<double> v; for (auto& r : ours) v.push_back(r.cpu); return v; }());
    double cpuFloor = median([&] { std::vector<double> v; for (auto& r : floor) v.push_back(r.cpu); return v; }());
    std::printf("%s\n  client at %.0f fps: %8.1f files/s %8.1f MB/s, CPU %.3f s (%.0f frames per second at most)\n"
                "  floor (curl):     %8.1f files/s %8.1f MB/s, CPU %.3f s\n"
                "  throughput ratio %.2f (goal >= 0.9 for large files), time %.2fx the floor\n",
                what, kFps, files / secOurs, median(oursRate) / 1e6, cpuOurs, kFps, files / secFloor,
                median(floorRate) / 1e6, cpuFloor, median(ratio), median(perFile));
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / "hm-transfer-bench";
    fs::create_directories(root / "small");
    fs::create_directories(root / "large");
    std::vector<std::string> small, large;
    hm::DevHttpServer server(root.string());
    server.start();
    {
        std::string kb4(4096, 's'), mb8(8u << 20, 'l');
        for (int i = 0; i < 1000; ++i) {
            std::ofstream(root / "small" / (std::to_string(i) + ".bin"), std::ios::binary) << kb4;
            small.push_back(server.baseUrl() + "small/" + std::to_string(i) + ".bin");
        }
        for (int i = 0; i < 20; ++i) {
            std::ofstream(root / "large" / (std::to_string(i) + ".bin"), std::ios::binary) << mb8;
            large.push_back(server.baseUrl() + "large/" + std::to_string(i) + ".bin");
        }
    }
    hm::Scene scene;
    hm::FrameLoop loop(scene);
    for (auto* set : {&small, &large}) {
        std::vector<Result> ours, floor;
        for (int r = 0; r < 3; ++r) {
            if (r % 2) {
                ours.push_back(ourRun(loop, *set));
                floor.push_back(floorRun(*set));
            } else {
                floor.push_back(floorRun(*set));
                ours.push_back(ourRun(loop, *set));
            }
        }
        report(set == &small ? "1,000 files of 4 KiB:" : "20 files of 8 MiB:", set->size(), ours, floor);
    }
    hm::TransferManager::shared().closeConnections();
    server.stop();
    fs::remove_all(root);
    return 0;
}
