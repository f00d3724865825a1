// Request/response round trips over loopback against the pinus server, in one run: the client's
// session (the Pomelo client, connected straight to the connector) and a small Node client on
// pinus's own protocol package making the same 5,000 sequential requests (answering heartbeats),
// and the floor: the same request and response bytes over a plain blocking TCP socket, with no
// session, thread hand-off or JSON. Three runs each, in turn; the ratios are the medians of the
// side-by-side ratios (goal against Node: at least 1). The server runs on ports the harness picked
// free, and each client first checks that a pinus handshake answers there.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>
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

// The floor: one blocking socket, each request's package written in one call, each response read
// whole; heartbeats from the server are answered at once.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool ok() const { return ok_; }
    void send(int type, const std::string& body) {
        std::string p;
        p.reserve(4 + body.size());
        p += char(type);
        p += char(body.size() >> 16);
        p += char(body.size() >> 8);
        p += char(body.size());
        p += body;
        ok_ = ok_ && ::send(fd_, p.data(), p.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(p.size());
    }
    // The next package's type and body; type 0 when the connection failed.
    int receive(std::string& body) {
        unsigned char h[4];
        if (!readAll(h, 4)) return 0;
        body.resize((std::size_t(h[1]) << 16) | (std::size_t(h[2]) << 8) | h[3]);
        return readAll(body.data(), body.size()) ? h[0] : 0;
    }

private:
    bool readAll(void* to, std::size_t n) {
        auto* p = static_cast<char*>(to);
        while (ok_ && n > 0) {
            ssize_t got = ::recv(fd_, p, n, 0);
            if (got <= 0) ok_ = false;
            else p += got, n -= static_cast<std::size_t>(got);
        }
        return ok_;
    }
    int fd_ = -1;
    bool ok_ = false;
};

// A pinus handshake over the raw socket: the check that the port is the server's, and the start
// of the floor's session.
bool rawHandshake(RawClient& c) {
    c.send(1, R"({"sys":{"type":"raw","version":"0.3.0"},"user":{}})");
    std::string body;
    if (c.receive(body) != 1 || body.find("\"code\":200") == std::string::npos) return false;
    c.send(2, "");
    return c.ok();
}

double rawRate(int port) {
    RawClient c(port);
    if (!c.ok() || !rawHandshake(c)) return 0;
    const std::string route = "connector.entry.echo";
    std::string body;
    auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kRequests;) {
        std::string m(1, '\0');  // a request, the route not compressed
        for (unsigned id = static_cast<unsigned>(i); ; id >>= 7) {
            if (id >= 0x80) m += char((id & 0x7f) | 0x80);
            else { m += char(id); break; }
        }
        m += char(route.size());
        m += route;
        m += "{\"n\":" + std::to_string(i) + "}";
        c.send(4, m);
        int type = 0;
        while ((type = c.receive(body)) == 3) c.send(3, "");
        if (type != 4) return 0;
        ++i;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return kRequests / seconds;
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
    const int port = server.connectorPort();
    {
        RawClient probe(port);
        if (!probe.ok() || !rawHandshake(probe)) {
            std::fprintf(stderr, "session bench: port %d does not answer a pinus handshake\n", port);
            server.stop();
            return 1;
        }
    }
    std::vector<double> ours, node, raw, toNode, toRaw;
    for (int r = 0; r < 3; ++r) {
        double a = 0, b = 0, f = 0;
        switch (r) {  // each client goes first once
            case 0: a = ourRate(port); b = nodeRate(port); f = rawRate(port); break;
            case 1: b = nodeRate(port); f = rawRate(port); a = ourRate(port); break;
            default: f = rawRate(port); a = ourRate(port); b = nodeRate(port); break;
        }
        ours.push_back(a);
        node.push_back(b);
        raw.push_back(f);
        toNode.push_back(b > 0 ? a / b : 0);
        toRaw.push_back(f > 0 ? a / f : 0);
    }
    auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char s[64];
        std::snprintf(s, sizeof s, "%.0f [%.0f-%.0f]", v[1], v.front(), v.back());
        return std::string(s);
    };
    auto ratios = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char s[64];
        std::snprintf(s, sizeof s, "%.2f [%.2f-%.2f]", v[1], v.front(), v.back());
        return std::string(s);
    };
    double rn = median(toNode);
    std::printf("5,000 sequential requests against pinus on port %d, round trips/s, median [min-max] of 3 runs:\n", port);
    std::printf("  client session %s, Node client on pinus-protocol %s, raw blocking socket %s\n", spread(ours).c_str(),
                spread(node).c_str(), spread(raw).c_str());
    std::printf("  client / Node baseline: %s %s\n", ratios(toNode).c_str(), rn >= 1.0 ? "(goal met)" : "(below the goal of 1)");
    std::printf("  client / raw blocking-socket floor: %s\n", ratios(toRaw).c_str());
    server.stop();
    bool all = std::all_of(ours.begin(), ours.end(), [](double v) { return v > 0; }) &&
               std::all_of(node.begin(), node.end(), [](double v) { return v > 0; }) &&
               std::all_of(raw.begin(), raw.end(), [](double v) { return v > 0; });
    return all ? 0 : 1;
}
