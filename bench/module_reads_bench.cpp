// What a script pays to receive an answer and read three of its fields, beside Node, in one run.
// For each case of bench/codec_cases.json (a small answer, a line-up answer, an inventory answer)
// and its three reads ("reads": a kind and a path of keys):
//   ours  a push's data package through the package reader, the message decoder and the session
//         codec into the body the session hands on, the body handed to a module in the Mono
//         runtime as its JsonObject (through the real bindings), and the module's three reads
//         (bench/modules/JsonReads.cs: GetObject along the path, GetInt or the indexer at its
//         end, the managed strings included); one call into the module per message, as the
//         session's delivery makes
//   Node  pinus-protocol's Package.decode and Message.decode, JSON.parse and the same three
//         property reads (bench/node_codec.js)
// Both sides read the same values (the sums of what they read are compared) the same number of
// times after a warm-up of a tenth of that. Seven rounds, alternating which side runs first; the
// ratio is Node's time over ours (above 1: ours is faster), the median with the lowest and highest
// round. The goal is 3. Beside it, how often a body's text was read: once per message.
// With a case's name as its argument ("small answer"), it runs only our side of that case, over
// and over, for a profiler.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "node_codec_run.h"
#include "spread.h"
#include "bindings/call_bindings.h"
#include "bindings/json_object.h"
#include "network/pomelo/codec.h"
#include "network/pomelo/json_text.h"
#include "network/pomelo/session_codec.h"
#include "scripthost/script_runtime.h"

namespace {

using hm::bench::spread;
using namespace hm::pomelo;

constexpr int kRounds = 7;
constexpr double kGoal = 3.0;

struct Case {
    std::string name, route;
    std::vector<std::string> reads;  // "int code", "text data name"
    Bytes wire;
    int count;
};

struct Side {
    double ns = 0;
    long long got = 0;
    double readsPerMessage = 0;  // texts read per message (ours)
};

struct Module {
    MonoMethod* set = nullptr;
    long long (*read)(MonoObject* body, MonoException** exception) = nullptr;
};

MonoObject* invoke(MonoMethod* m, void** args) {
    MonoObject* exception = nullptr;
    MonoObject* out = mono_runtime_invoke(m, nullptr, args, &exception);
    if (exception) {
        std::fprintf(stderr, "module reads bench: %s\n", hm::ScriptDomain::describe(exception).c_str());
        std::exit(1);
    }
    return out;
}

long long sink = 0;

Side ours(hm::ScriptDomain& domain, const Module& module, const Case& c) {
    MonoArray* reads = mono_array_new(domain.raw(), mono_get_string_class(), c.reads.size());
    for (std::size_t i = 0; i < c.reads.size(); ++i) mono_array_setref(reads, i, mono_string_new(domain.raw(), c.reads[i].c_str()));
    void* setArgs[] = {reads};
    invoke(module.set, setArgs);
    SessionCodec codec;
    PackageReader reader;
    Side s;
    auto once = [&] {
        reader.feed(c.wire.data(), c.wire.size());
        auto p = reader.next();
        Decoded d = decodeMessage(p->body, &codec.dictionary());
        JsonBody body;
        std::string error;
        if (!codec.decodeBody(d.message->route, d.message->body, body, error)) std::abort();
        MonoException* exception = nullptr;
        long long got = module.read(hm::newJsonObject(domain, body), &exception);
        if (exception) {
            std::fprintf(stderr, "module reads bench: %s\n",
                         hm::ScriptDomain::describe(reinterpret_cast<MonoObject*>(exception)).c_str());
            std::exit(1);
        }
        s.got = got;
        sink += got + static_cast<long long>(d.message->route.size());
    };
    for (int i = 0; i < c.count / 10; ++i) once();
    std::uint64_t textsBefore = jsonTextsRead();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < c.count; ++i) once();
    s.ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / c.count;
    s.readsPerMessage = static_cast<double>(jsonTextsRead() - textsBefore) / c.count;
    return s;
}

std::vector<Side> node(const std::vector<Case>& cases) {
    std::vector<int> counts;
    for (const auto& c : cases) counts.push_back(c.count);
    std::vector<Side> out(cases.size());
    bool ran = hm::bench::runNodeCodec(counts, [&](const char* line) {
        std::size_t i = 0;
        Side s;
        const char* at = std::strstr(line, " reads ");
        if (std::sscanf(line, "case %zu", &i) == 1 && at && std::sscanf(at, " reads %lf got %lld", &s.ns, &s.got) == 2 &&
            i < out.size()) {
            out[i] = s;
            return true;
        }
        return false;
    });
    return ran ? out : std::vector<Side>{};
}

}  // namespace

int main(int argc, char** argv) {
    std::ifstream in(HM_BENCH_DIR "/codec_cases.json");
    std::stringstream text;
    text << in.rdbuf();
    auto list = nlohmann::ordered_json::parse(text.str());
    std::vector<Case> cases;
    for (const auto& c : list) {
        std::string body = c["body"].dump();
        Bytes message = encodeMessage({MessageType::Push, 0, c["route"].get<std::string>(), body});
        Case k{c["name"].get<std::string>(), c["route"].get<std::string>(), {},
               encodePackage(PackageType::Data,
                             std::string_view(reinterpret_cast<const char*>(message.data()), message.size())),
               static_cast<int>(std::clamp<std::size_t>(20'000'000 / (body.size() + 100), 2000, 200000))};
        for (const auto& r : c["reads"]) {
            std::string spec;
            for (const auto& part : r) spec += (spec.empty() ? "" : " ") + part.get<std::string>();
            k.reads.push_back(spec);
        }
        cases.push_back(std::move(k));
    }

    hm::ScriptDomain domain;
    hm::installCallBindings();
    MonoAssembly* assembly = mono_domain_assembly_open(domain.raw(), HM_BENCH_READS_MODULE);
    if (!assembly) {
        std::fprintf(stderr, "module reads bench: cannot open " HM_BENCH_READS_MODULE "\n");
        return 1;
    }
    MonoClass* k = mono_class_from_name(mono_assembly_get_image(assembly), "Bench", "JsonReads");
    Module module{mono_class_get_method_from_name(k, "Set", 1),
                  reinterpret_cast<long long (*)(MonoObject*, MonoException**)>(
                      mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(k, "Read", 1)))};

    if (argc > 1) {
        for (const auto& c : cases)
            if (c.name == argv[1]) {
                for (int r = 0; r < 20; ++r) std::printf("%s: ours %.0f ns\n", c.name.c_str(), ours(domain, module, c).ns);
                return 0;
            }
        std::fprintf(stderr, "module reads bench: no case named %s\n", argv[1]);
        return 1;
    }
    std::size_t n = cases.size();
    std::vector<std::vector<double>> ratio(n), ourNs(n), nodeNs(n), texts(n);
    for (int r = 0; r < kRounds; ++r) {
        std::vector<Side> a(n), b;
        if (r % 2) {
            for (std::size_t i = 0; i < n; ++i) a[i] = ours(domain, module, cases[i]);
            b = node(cases);
        } else {
            b = node(cases);
            for (std::size_t i = 0; i < n; ++i) a[i] = ours(domain, module, cases[i]);
        }
        if (b.empty()) {
            std::fprintf(stderr, "module reads bench: the Node baseline did not run\n");
            return 1;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i].got != b[i].got) {
                std::fprintf(stderr, "module reads bench: %s: the two sides read different values (%lld, %lld)\n",
                             cases[i].name.c_str(), a[i].got, b[i].got);
                return 1;
            }
            ourNs[i].push_back(a[i].ns);
            nodeNs[i].push_back(b[i].ns);
            ratio[i].push_back(b[i].ns / a[i].ns);
            texts[i].push_back(a[i].readsPerMessage);
        }
    }
    std::printf("decode and three field reads by the module (Mono, real bindings) against pinus-protocol, JSON.parse "
                "and the same three property reads in Node, %d rounds; ratio = Node's time / ours, median (lowest to "
                "highest round), goal %.0f\n",
                kRounds, kGoal);
    bool met = true;
    for (std::size_t i = 0; i < n; ++i) {
        auto q = spread(ratio[i]);
        met = met && q.low >= kGoal;
        std::string reads;
        for (const auto& s : cases[i].reads) reads += (reads.empty() ? "" : ", ") + s;
        std::printf("%-17s %5zu B x %6d  ours %7.0f ns (%.0f to %.0f), Node %7.0f ns (%.0f to %.0f)  ratio %.2f "
                    "(%.2f to %.2f)  texts read per message %.2f  [%s]\n",
                    cases[i].name.c_str(), cases[i].wire.size(), cases[i].count, spread(ourNs[i]).median,
                    spread(ourNs[i]).low, spread(ourNs[i]).high, spread(nodeNs[i]).median, spread(nodeNs[i]).low,
                    spread(nodeNs[i]).high, q.median, q.low, q.high, spread(texts[i]).high, reads.c_str());
    }
    std::printf("goal %s in every round\n", met ? "met" : "not met");
    if (sink == 42) std::puts("");  // keeps the work
    return 0;
}
