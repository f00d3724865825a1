/*
 * Renders the findings and download summaries as text lines or as JSON. Both forms take their
 * verdict from phonesStartCleanly(), so the last line of the text and the JSON field "ok" agree.
 */
#include "tools/server/check_report.h"

#include <nlohmann/json.hpp>

namespace hm {

// Only errors count: a report with nothing but warnings, or with no findings, is a clean start.
bool CheckReport::phonesStartCleanly() const {
    for (auto& f : findings)
        if (f.severity == Finding::Severity::Error) return false;
    return true;
}

std::string CheckReport::text() const {
    std::string out;
    for (auto& f : findings) {
        // The line number is printed even when it is 0. A full line reads like "a.txt:3: error:
        // [android] message (detail)", with the bracketed parts present only when they are not
        // empty.
        out += f.file + ":" + std::to_string(f.line) + ": ";
        out += f.severity == Finding::Severity::Error ? "error: " : "warning: ";
        if (!f.platform.empty()) out += "[" + f.platform + "] ";
        out += f.message;
        if (!f.detail.empty()) out += " (" + f.detail + ")";
        out += "\n";
    }
    for (auto& d : downloads) {
        out += "download [" + d.platform + "] from " + d.localVersion + ": ";
        if (d.versions.empty()) {
            out += "nothing newer; the module loads at once\n";
            continue;
        }
        for (std::size_t i = 0; i < d.versions.size(); ++i) out += (i ? ", " : "") + d.versions[i];
        out += "; " + std::to_string(d.files) + " files, " + std::to_string(d.bytes) + " bytes; the update prompt shows " +
               d.sizeText + "M\n";
    }
    out += phonesStartCleanly() ? "phones start cleanly\n" : "phones will not start cleanly\n";
    return out;
}

std::string CheckReport::json() const {
    nlohmann::json j;
    j["ok"] = phonesStartCleanly();
    // Set explicitly so that a report without findings gives an empty array instead of null.
    j["findings"] = nlohmann::json::array();
    for (auto& f : findings) {
        nlohmann::json e = {{"severity", f.severity == Finding::Severity::Error ? "error" : "warning"},
                            {"file", f.file},
                            {"line", f.line},
                            {"message", f.message}};
        // An empty detail or platform is left out altogether, so a reader of the JSON must treat
        // both keys as optional.
        if (!f.detail.empty()) e["detail"] = f.detail;
        if (!f.platform.empty()) e["platform"] = f.platform;
        j["findings"].push_back(std::move(e));
    }
    j["downloads"] = nlohmann::json::array();
    for (auto& d : downloads)
        j["downloads"].push_back({{"platform", d.platform},
                                  {"localVersion", d.localVersion},
                                  {"versions", d.versions},
                                  {"files", d.files},
                                  {"bytes", d.bytes},
                                  {"sizeText", d.sizeText}});
    // Server texts may hold any bytes; the report must still be valid JSON.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace hm
