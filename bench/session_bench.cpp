// Request/response round trips over loopback against the pinus server, in one run: the client's
// session (the Pomelo client, connected straight to the connector) and a small Node client on
// pinus's own protocol package making the same 5,000 sequential requests. Three runs each,
// alternating; the ratio is the median of the side-by-side ratios (goal: at least 1).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "network/pomelo/pomelo_client.h"
#include "support/pinus_server.h"

namespace {

constexpr int kRequests = 5000;

double ourRate(int port) {
    hm::pomelo::PomeloClient client;
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    int answered = 0;
    client.initialise("127.0.0.1", port, [] {});
    client.connect([&](const nlohmann::json&) {
        std::lock_guard lock(m);
        ready = true;
        cv.notify_all();
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return ready; });
    }
    // Each next request is made from the previous response, on the client thread, as the
    // session's own connect flow does.
    std::function<void(int)> ask = [&](int i) {
        client.request("connector.entry.echo", {{"n", i}}, [&, i](const nlohmann::json&) {
            if (i < kRequests) return ask(i + 1);
            std::lock_guard lock(m);
            answered = i;
            cv.notify_all();
        });
    };
    auto start = std::chrono::steady_clock::now();
    ask(1);
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return answered == kRequests; });
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    client.disconnect();
    return kRequests / seconds;
}

double nodeRate(int port) {
    std::string command = "node '" HM_BENCH_DIR "/node_pomelo_client.js' '" HM_PINUS_DEPS "' " +
                          std::to_string(kRequests) + " " + std::to_string(port);
    FILE* p = popen(command.c_str(), "r");
    if (!p) return 0;
    char line[256] = {};
    double seconds = 0;
    int n = 0;
    if (fgets(line, sizeof line, p)) std::sscanf(line, "requests %d seconds %lf", &n, &seconds);
    pclose(p);
    return seconds > 0 ? n / seconds : 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    hm::test::PinusServer server;
    if (!server.start(HM_PINUS_DIR)) {
        std::fprintf(stderr, "session bench: the pinus server did not start\n");
        return 1;
    }
    std::vector<double> ours, node, ratio;
    for (int r = 0; r < 3; ++r) {
        double a = 0, b = 0;
        if (r % 2) {
            a = ourRate(server.connectorPort());
            b = nodeRate(server.connectorPort());
        } else {
            b = nodeRate(server.connectorPort());
            a = ourRate(server.connectorPort());
        }
        ours.push_back(a);
        node.push_back(b);
        ratio.push_back(b > 0 ? a / b : 0);
    }
    double rt = median(ratio);
    std::printf("5,000 sequential requests against pinus: client %.0f round trips/s, Node client %.0f round trips/s, "
                "ratio %.2f %s\n",
                median(ours), median(node), rt, rt >= 1.0 ? "(goal met)" : "(below the goal of 1)");
    server.stop();
    return 0;
}
