// Reads an update-server tree the way a phone reads it: file by file at addresses relative to the
// tree's root ("Hollowmere/UrlManage.txt"), from a folder or from a live server over HTTP, through
// the client's own transfers, so what the tools see is what a phone receives.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace hm {

class TransferManager;

struct Fetched {
    bool ok = false;
    std::string content;
    std::string error;  // why it could not be had, when !ok
};

class TreeSource {
public:
    // A folder path (relative ones from the working directory), or an http:// or https:// URL
    // of the server's root (the base URL the client is built with). `caFile`: the certificate
    // authorities (PEM) https servers are verified against; empty: the system's.
    explicit TreeSource(std::string root, const std::string& caFile = {});
    ~TreeSource();
    TreeSource(const TreeSource&) = delete;
    TreeSource& operator=(const TreeSource&) = delete;

    bool isHttp() const { return http_; }
    const std::string& root() const { return root_; }
    // Fetches one file; the relative address is appended to the root as the client appends it.
    Fetched fetch(const std::string& relative);

private:
    std::string root_;
    std::string base_;  // the root with a final "/"
    bool http_ = false;
    std::unique_ptr<TransferManager> manager_;
};

}  // namespace hm
