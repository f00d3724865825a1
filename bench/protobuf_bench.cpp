// Protobuf message compression beside pinus's own protobuf package in Node, in one run: the same
// case (bench/protobuf_case.json: a battle report of 582 bytes with nested and repeated messages,
// negative numbers, floats and texts) encoded from and decoded into a JSON object by our codec,
// and from and into a JS object by pinus-protobuf (with its encode buffer, its faster path).
// Five rounds, alternating which side runs first; each side warms up on a tenth of the count.
// The ratios are Node's time over ours (above 1: ours is faster), median with the spread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spread.h"
#include "network/pomelo/protobuf.h"

namespace {

using hm::bench::spread;
using hm::bench::Spread;

using Json = nlohmann::json;
using hm::pomelo::ProtoSet;

constexpr int kCount = 20000;

struct Times {
    double encodeNs = 0, decodeNs = 0;
};

template <class F>
double nsPerCall(F&& f) {
    for (int i = 0; i < kCount / 10; ++i) f();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCount; ++i) f();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kCount;
}

Times ours(const ProtoSet& set, const hm::pomelo::ProtoMessage& m, const Json& message, std::size_t& size) {
    std::string bytes = set.encode(m, message);
    size = bytes.size();
    std::size_t sink = 0;
    Times t;
    t.encodeNs = nsPerCall([&] { sink += set.encode(m, message).size(); });
    t.decodeNs = nsPerCall([&] {
        Json out;
        std::string error;
        set.decode(m, bytes, out, error);
        sink += out.size();
    });
    if (sink == 42) std::puts("");  // keeps the work
    return t;
}

Times node() {
    std::string command = "node '" HM_BENCH_DIR "/node_protobuf.js' '" HM_PINUS_DEPS "' '" HM_BENCH_DIR
                          "/protobuf_case.json' " + std::to_string(kCount);
    Times t;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return t;
    char line[256] = {};
    std::size_t bytes = 0;
    if (fgets(line, sizeof line, p)) std::sscanf(line, "bytes %zu encode %lf decode %lf", &bytes, &t.encodeNs, &t.decodeNs);
    pclose(p);
    return t;
}

}  // namespace

int main() {
    std::ifstream in(HM_BENCH_DIR "/protobuf_case.json");
    std::stringstream text;
    text << in.rdbuf();
    Json c = Json::parse(text.str());
    auto set = ProtoSet::parse(c["protos"]);
    const auto* m = set->find(c["route"].get<std::string>());
    if (!m) {
        std::fprintf(stderr, "protobuf bench: the case has no proto for its route\n");
        return 1;
    }
    {  // the case must come back as it went
        Json back;
        std::string error;
        if (!set->decode(*m, set->encode(*m, c["message"]), back, error) || back != c["message"]) {
            std::fprintf(stderr, "protobuf bench: the case does not round-trip: %s\n", error.c_str());
            return 1;
        }
    }
    std::vector<double> encodeRatio, decodeRatio, ourEncode, ourDecode, nodeEncode, nodeDecode;
    std::size_t size = 0;
    for (int r = 0; r < 5; ++r) {
        Times a, b;
        if (r % 2) {
            a = ours(*set, *m, c["message"], size);
            b = node();
        } else {
            b = node();
            a = ours(*set, *m, c["message"], size);
        }
        if (b.encodeNs <= 0) {
            std::fprintf(stderr, "protobuf bench: the Node baseline did not run\n");
            return 1;
        }
        ourEncode.push_back(a.encodeNs);
        ourDecode.push_back(a.decodeNs);
        nodeEncode.push_back(b.encodeNs);
        nodeDecode.push_back(b.decodeNs);
        encodeRatio.push_back(b.encodeNs / a.encodeNs);
        decodeRatio.push_back(b.decodeNs / a.decodeNs);
    }
    auto e = spread(encodeRatio), d = spread(decodeRatio);
    std::printf("protobuf, a %zu-byte message, %d each, 5 rounds: encode %.0f ns (pinus-protobuf %.0f ns), decode %.0f ns "
                "(pinus-protobuf %.0f ns)\n",
                size, kCount, spread(ourEncode).median, spread(nodeEncode).median, spread(ourDecode).median,
                spread(nodeDecode).median);
    std::printf("ratio pinus-protobuf/ours: encode %.2f (%.2f to %.2f), decode %.2f (%.2f to %.2f)\n", e.median, e.low,
                e.high, d.median, d.low, d.high);
    return 0;
}
