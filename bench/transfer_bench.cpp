// HTTP transfers against the floor, in one run: 1,000 files of 4 KiB and 20 files of 8 MiB
// fetched one after the other from the local development server, first through the client's
// transfers paced as the product paces them (60 frames per second, the rest of each frame spent
// waiting on the transfers' sockets; a file is taken up in the frame after it arrived), then with
// one reused curl easy handle (the floor). Each set is measured three times, alternating which
// goes first; the ratios are medians of side-by-side runs; CPU time is printed beside speed.
// Then the same files as downloads to disk, as the update download stores them (a partial file
// in a confined data folder, written and flushed on the writer thread, renamed when whole), at
// the same pacing, against curl writing to disk (one reused easy handle, each file written into
// its file as it arrives, as `curl -o` writes it: no flush), on the same server: the speed ratio,
// the frames per file and the longest frame (from the start of one frame to the next) while the
// files arrive, as median [lowest-highest] over --runs rounds (default 5).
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
#include "platform/system/confined_folder.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/transfer_manager.h"
#include "tools/dev_server/dev_http_server.h"
#include "spread.h"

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

struct DiskResult {
    double seconds = 0, bytes = 0;
    double frames = 0;        // frames the files took
    double longestFrameMs = 0;
};

size_t toFile(char* d, size_t s, size_t n, void* u) { return std::fwrite(d, s, n, static_cast<FILE*>(u)) * s; }

// The baseline: curl writing each file to disk as it arrives.
DiskResult curlToDisk(const std::vector<std::string>& urls, const std::string& folder) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, toFile);
    DiskResult r;
    auto start = Clock::now();
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const std::string path = folder + "/" + std::to_string(i) + ".bin";
        FILE* f = std::fopen(path.c_str(), "wb");
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, f);
        curl_easy_setopt(easy, CURLOPT_URL, urls[i].c_str());
        if (curl_easy_perform(easy) != CURLE_OK) std::fprintf(stderr, "curl: %s failed\n", urls[i].c_str());
        r.bytes += static_cast<double>(std::ftell(f));
        std::fclose(f);
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    curl_easy_cleanup(easy);
    return r;
}

// The client's downloads into a data folder, one after the other at 60 frames per second.
DiskResult oursToDisk(hm::FrameLoop& loop, const std::vector<std::string>& urls, const std::string& folder) {
    hm::files::ConfinedFolder data(folder);
    DiskResult r;
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kFps));
    auto start = Clock::now();
    auto nextFrame = start, lastFrame = start;
    double frames = 0;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        auto t = hm::HttpTransfer::Download(urls[i], data.resume(std::to_string(i) + ".bin"));
        while (!t->isDone()) {
            nextFrame += frame;
            hm::TransferManager::shared().waitAndPump(nextFrame);
            auto now = Clock::now();
            r.longestFrameMs = std::max(r.longestFrameMs, std::chrono::duration<double, std::milli>(now - lastFrame).count());
            lastFrame = now;
            loop.tick(1.0 / kFps);
            ++frames;
        }
        if (!t->error().empty()) std::fprintf(stderr, "client: %s: %s\n", urls[i].c_str(), t->error().c_str());
        r.bytes += static_cast<double>(t->size());
        t->release();
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.frames = frames;
    return r;
}

void reportDisk(const char* what, std::size_t files, const std::vector<DiskResult>& ours, const std::vector<DiskResult>& curl) {
    std::vector<double> ratio, oursRate, curlRate, perFile, longest;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        oursRate.push_back(ours[i].bytes / ours[i].seconds / 1e6);
        curlRate.push_back(curl[i].bytes / curl[i].seconds / 1e6);
        ratio.push_back(oursRate.back() / curlRate.back());
        perFile.push_back(ours[i].frames / static_cast<double>(files));
        longest.push_back(ours[i].longestFrameMs);
    }
    auto r = hm::bench::spread(ratio), a = hm::bench::spread(oursRate), b = hm::bench::spread(curlRate),
         f = hm::bench::spread(perFile), l = hm::bench::spread(longest);
    std::printf("%s (%zu rounds)\n"
                "  client at %.0f fps:  %7.1f MB/s [%.1f-%.1f], %.2f frames per file [%.2f-%.2f], longest frame %.1f ms "
                "[%.1f-%.1f] (goal <= %.1f ms, 1.25x the frame)\n"
                "  curl to disk:       %7.1f MB/s [%.1f-%.1f]\n"
                "  speed ratio to curl to disk %.2f [%.2f-%.2f] (goal >= 0.8 for 8 MiB files)\n",
                what, ours.size(), kFps, a.median, a.low, a.high, f.median, f.low, f.high, l.median, l.low, l.high,
                1250.0 / kFps, b.median, b.low, b.high, r.median, r.low, r.high);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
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
    // The pacing's own jitter on this machine: the longest frame of a second without transfers.
    {
        const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kFps));
        auto next = Clock::now(), last = next;
        double longest = 0;
        for (int i = 0; i < 60; ++i) {
            next += frame;
            hm::TransferManager::shared().waitAndPump(next);
            auto now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            loop.tick(1.0 / kFps);
        }
        std::printf("the pacing alone: longest frame of 60 without transfers %.1f ms\n", longest);
    }
    // Downloads to disk: the update download's way of receiving a file against curl's.
    for (auto* set : {&small, &large}) {
        std::vector<DiskResult> ours, theirs;
        for (int r = 0; r < runs; ++r) {
            fs::path outOurs = root / "out-ours", outCurl = root / "out-curl";
            fs::remove_all(outOurs), fs::remove_all(outCurl);
            fs::create_directories(outOurs), fs::create_directories(outCurl);
            if (r % 2) {
                ours.push_back(oursToDisk(loop, *set, outOurs.string()));
                theirs.push_back(curlToDisk(*set, outCurl.string()));
            } else {
                theirs.push_back(curlToDisk(*set, outCurl.string()));
                ours.push_back(oursToDisk(loop, *set, outOurs.string()));
            }
        }
        reportDisk(set == &small ? "1,000 files of 4 KiB downloaded to disk:" : "20 files of 8 MiB downloaded to disk:",
                   set->size(), ours, theirs);
    }
    hm::TransferManager::shared().closeConnections();
    server.stop();
    fs::remove_all(root);
    return 0;
}
