// Node's side of the codec benchmarks: runs bench/node_codec.js over bench/codec_cases.json with
// each case's message count and hands every line it prints to the caller, which reads its own
// figures from it. Needs HM_BENCH_DIR and HM_PINUS_DEPS, as the benchmarks that include it define.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace hm::bench {

// `take` reads one line and says whether it filled a case. True when Node ran cleanly and
// `cases` lines were taken.
inline bool runNodeCodec(const std::vector<int>& counts, const std::function<bool(const char* line)>& take) {
    std::string list;
    for (int n : counts) list += (list.empty() ? "" : ",") + std::to_string(n);
    std::string command = "node '" HM_BENCH_DIR "/node_codec.js' '" HM_PINUS_DEPS "' '" HM_BENCH_DIR
                          "/codec_cases.json' " + list;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    char line[512] = {};
    std::size_t seen = 0;
    while (fgets(line, sizeof line, p)) seen += take(line) ? 1 : 0;
    return pclose(p) == 0 && seen == counts.size();
}

}  // namespace hm::bench
