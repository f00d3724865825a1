// What `check` found in an update-server tree: findings that each name a file of the tree and a
// line (0 for the file as a whole), and what a phone at the given local version would download.
// Rendered as compiler-style text lines for people or as JSON for CI.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hm {

struct Finding {
    enum class Severity { Error, Warning } severity = Severity::Error;
    std::string file;      // relative to the tree's root, as a phone addresses it
    int line = 0;          // 1-based; 0 when the finding is about the whole file
    std::string message;   // what is wrong and what phones will do about it
    std::string detail;    // the transfer's own error text, when there is one
    std::string platform;  // "android" or "ios" when only that platform is affected

    bool sameAs(const Finding& o) const {
        return severity == o.severity && file == o.file && line == o.line && message == o.message &&
               platform == o.platform;
    }
};

// What a phone at the local version downloads from one resource base.
struct DownloadSummary {
    std::string platform;  // "android", "ios" or "android, ios"
    std::string localVersion;
    std::vector<std::string> versions;
    int files = 0;
    std::uint64_t bytes = 0;
    std::string sizeText;  // the size the update prompt shows, in megabytes
};

struct CheckReport {
    std::vector<Finding> findings;
    std::vector<DownloadSummary> downloads;

    bool phonesStartCleanly() const;
    std::string text() const;
    std::string json() const;
};

}  // namespace hm
