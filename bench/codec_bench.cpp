// The session's message codec beside pinus's own protocol package in Node, in one run. For each
// case of bench/codec_cases.json (a small answer, a line-up answer and an inventory answer with
// nested arrays, objects and UTF-8 text):
//   decode  a push's data package (package head, message head, route, JSON body) through the
//           package reader and the session codec into the body the session hands on; Node:
//           Package.decode, Message.decode and JSON.parse (bench/node_codec.js)
//   encode  a request into the data package to send, two ways: from a native JSON value (what
//           native callers hand the session), and from the module's text (what a script's
//           JsonObject holds and the module's requests carry: read, checked and copied in as
//           it is); Node, for both: JSON.stringify of the object, Message.encode and
//           Package.encode
// Both sides code the same bytes the same number of times after a warm-up of a tenth of that.
// Seven rounds, alternating which side runs first; the ratios are Node's time over ours (above 1:
// ours is faster), the median with the lowest and highest round. Beside them, what the decode is
// made of: simdjson reading the body alone (the floor of any reader that builds nothing for the
// module), and nlohmann-json's parse and dump (the way the session read bodies and the module
// got their text before).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <simdjson.h>

#include "node_codec_run.h"
#include "spread.h"
#include "network/pomelo/codec.h"
#include "network/pomelo/json_body.h"
#include "network/pomelo/session_codec.h"

namespace {

using hm::bench::spread;
using hm::bench::Spread;

using Json = nlohmann::json;
using namespace hm::pomelo;

constexpr int kRounds = 7;

struct Case {
    std::string name, route, text;  // text: the body as the server sends it
    Json body;
    Bytes wire;  // the push as a server sends it: the body as JSON.stringify writes it
    int count;
};

struct Times {
    double decodeNs = 0, encodeNs = 0, textEncodeNs = 0;
    double simdjsonNs = 0, nlohmannParseNs = 0, nlohmannDumpNs = 0;
    std::size_t wire = 0, sent = 0, textSent = 0;
};

template <class F>
double nsPerCall(int count, F&& f) {
    for (int i = 0; i < count / 10; ++i) f();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) f();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / count;
}

std::size_t sink = 0;

Times ours(const Case& c) {
    SessionCodec codec;
    PackageReader reader;
    Times t;
    t.wire = c.wire.size();
    t.decodeNs = nsPerCall(c.count, [&] {
        reader.feed(c.wire.data(), c.wire.size());
        auto p = reader.next();
        Decoded d = decodeMessage(p->body, &codec.dictionary());
        JsonBody body;
        std::string error;
        codec.decodeBody(d.message->route, d.message->body, body, error);
        sink += body.text().size() + d.message->route.size();
    });
    std::uint32_t id = 0;
    t.encodeNs = nsPerCall(c.count, [&] {
        id = id >= kMaxRequestId ? 1 : id + 1;
        Bytes bytes = codec.encode(MessageType::Request, id, c.route, c.body);
        t.sent = bytes.size();
        sink += bytes.back();
    });
    t.textEncodeNs = nsPerCall(c.count, [&] {
        id = id >= kMaxRequestId ? 1 : id + 1;
        JsonBody body;
        std::string error;
        if (!JsonBody::read(c.text, body, error)) std::abort();
        Bytes bytes = codec.encode(MessageType::Request, id, c.route, body);
        t.textSent = bytes.size();
        sink += bytes.back();
    });
    simdjson::dom::parser parser;
    t.simdjsonNs = nsPerCall(c.count, [&] {
        simdjson::dom::element root;
        sink += parser.parse(c.text.data(), c.text.size(), true).get(root) == simdjson::SUCCESS;
    });
    t.nlohmannParseNs = nsPerCall(c.count, [&] { sink += Json::parse(c.text).size(); });
    t.nlohmannDumpNs = nsPerCall(c.count, [&] { sink += c.body.dump().size(); });
    return t;
}

std::vector<Times> node(const std::vector<Case>& cases) {
    std::vector<int> counts;
    for (const auto& c : cases) counts.push_back(c.count);
    std::vector<Times> out(cases.size());
    bool ran = hm::bench::runNodeCodec(counts, [&](const char* line) {
        std::size_t i = 0;
        Times t;
        if (std::sscanf(line, "case %zu wire %zu decode %lf encode %lf sent %zu", &i, &t.wire, &t.decodeNs, &t.encodeNs,
                        &t.sent) == 5 && i < out.size()) {
            out[i] = t;
            return true;
        }
        return false;
    });
    return ran ? out : std::vector<Times>{};
}

}  // namespace

int main() {
    std::ifstream in(HM_BENCH_DIR "/codec_cases.json");
    std::stringstream text;
    text << in.rdbuf();
    // Ordered: the bodies go on the wire in the order a Node server writes their keys.
    auto list = nlohmann::ordered_json::parse(text.str());
    std::vector<Case> cases;
    for (const auto& c : list) {
        std::string body = c["body"].dump();
        Bytes message = encodeMessage({MessageType::Push, 0, c["route"].get<std::string>(), body});
        // About 100 ms of work per case and side.
        int count = static_cast<int>(std::clamp<std::size_t>(20'000'000 / (body.size() + 100), 2000, 200000));
        cases.push_back({c["name"].get<std::string>(), c["route"].get<std::string>(), body, Json::parse(body),
                         encodePackage(PackageType::Data, std::string_view(reinterpret_cast<const char*>(message.data()),
                                                                            message.size())),
                         count});
    }
    std::size_t n = cases.size();
    std::vector<std::vector<double>> decodeRatio(n), encodeRatio(n), ourDecode(n), ourEncode(n), nodeDecode(n),
        nodeEncode(n), simdjsonRead(n), nlohmannParse(n), nlohmannDump(n), floorRatio(n), textEncodeRatio(n),
        ourTextEncode(n);
    for (int r = 0; r < kRounds; ++r) {
        std::vector<Times> a(n), b;
        if (r % 2) {
            for (std::size_t i = 0; i < n; ++i) a[i] = ours(cases[i]);
            b = node(cases);
        } else {
            b = node(cases);
            for (std::size_t i = 0; i < n; ++i) a[i] = ours(cases[i]);
        }
        if (b.empty()) {
            std::fprintf(stderr, "codec bench: the Node baseline did not run\n");
            return 1;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i].wire != b[i].wire || a[i].sent != b[i].sent || a[i].textSent != b[i].sent) {
                std::fprintf(stderr, "codec bench: %s: the two sides code different bytes (%zu/%zu received, %zu/%zu sent)\n",
                             cases[i].name.c_str(), a[i].wire, b[i].wire, a[i].sent, b[i].sent);
                return 1;
            }
            ourDecode[i].push_back(a[i].decodeNs);
            ourEncode[i].push_back(a[i].encodeNs);
            nodeDecode[i].push_back(b[i].decodeNs);
            nodeEncode[i].push_back(b[i].encodeNs);
            decodeRatio[i].push_back(b[i].decodeNs / a[i].decodeNs);
            simdjsonRead[i].push_back(a[i].simdjsonNs);
            nlohmannParse[i].push_back(a[i].nlohmannParseNs);
            nlohmannDump[i].push_back(a[i].nlohmannDumpNs);
            floorRatio[i].push_back(b[i].decodeNs / a[i].simdjsonNs);
            encodeRatio[i].push_back(b[i].encodeNs / a[i].encodeNs);
            ourTextEncode[i].push_back(a[i].textEncodeNs);
            textEncodeRatio[i].push_back(b[i].encodeNs / a[i].textEncodeNs);
        }
    }
    std::printf("session codec against pinus-protocol with JSON.parse / JSON.stringify in Node, %d rounds; "
                "ratio = Node's time / ours, median (lowest to highest round)\n",
                kRounds);
    for (std::size_t i = 0; i < n; ++i) {
        auto d = spread(decodeRatio[i]), e = spread(encodeRatio[i]), t = spread(textEncodeRatio[i]);
        std::printf("%-17s %5zu B x %6d  decode %7.0f ns (Node: Package.decode, Message.decode, JSON.parse %7.0f ns) "
                    "ratio %.2f (%.2f to %.2f)\n",
                    cases[i].name.c_str(), cases[i].wire.size(), cases[i].count, spread(ourDecode[i]).median,
                    spread(nodeDecode[i]).median, d.median, d.low, d.high);
        std::printf("%-17s encode from a native value    %7.0f ns (Node: JSON.stringify, Message.encode, Package.encode "
                    "%7.0f ns) ratio %.2f (%.2f to %.2f)\n",
                    "", spread(ourEncode[i]).median, spread(nodeEncode[i]).median, e.median, e.low, e.high);
        std::printf("%-17s encode from the module's text %7.0f ns (Node: JSON.stringify, Message.encode, Package.encode "
                    "%7.0f ns) ratio %.2f (%.2f to %.2f)\n",
                    "", spread(ourTextEncode[i]).median, spread(nodeEncode[i]).median, t.median, t.low, t.high);
        auto f = spread(floorRatio[i]);
        std::printf("%-17s decode parts: simdjson reading alone %.0f ns (Node's decode over it %.2f, %.2f to %.2f); "
                    "before: nlohmann parse %.0f ns, dump for the module %.0f ns\n",
                    "", spread(simdjsonRead[i]).median, f.median, f.low, f.high, spread(nlohmannParse[i]).median,
                    spread(nlohmannDump[i]).median);
    }
    if (sink == 42) std::puts("");  // keeps the work
    return 0;
}
