// `publish` and `pack`: add a version, or replace the resource pack, in a folder tree of the
// update server. Each compares a folder of resources with what the tree has published (by MD5),
// plans the copies and the lists, refuses what phones could not use, and writes in an order that
// never lets a phone see a version or a pack entry whose file is not in place. Signed, they end
// with the signed index of the tree (tree_index_writer.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/server/tree_index_writer.h"
#include "tools/server/write_sequence.h"

namespace hm {

struct PublishOptions {
    std::string tree;     // the server's root folder (holds "Hollowmere/UrlManage.txt")
    std::string from;     // the release's resources
    std::string version;  // "v" + major + "." + minor + "." + patch
    bool android = true;
    bool ios = true;
    std::optional<std::string> buildMarkFile;  // the client build's "Md5.txt"
    std::optional<std::string> keyFile;        // the publisher's private key; none: lists go unsigned
    std::int64_t indexLifetime = kDefaultIndexLifetime;  // seconds the signed index of the tree holds
};

struct PublishPlan {
    std::string summary;  // what will change, for people
    std::vector<std::string> warnings;  // what the plan leaves that phones will not accept
    WriteSequence writes;
};

// Throws PublishRefused when the release must not go ahead.
PublishPlan planPublish(const PublishOptions& options);

struct PackOptions {
    std::string tree;
    std::string from;
    bool android = true;
    bool ios = true;
    std::optional<std::string> keyFile;
    std::int64_t indexLifetime = kDefaultIndexLifetime;
};

PublishPlan planPack(const PackOptions& options);

// The download size the version list declares for this many bytes: megabytes with two decimals,
// rounded up so that a small version never shows as 0.
std::string megabytesText(std::uint64_t bytes);

}  // namespace hm
