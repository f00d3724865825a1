// The folder of resources a release is made from: every regular file below it, by the relative
// path phones will store it under, with its size and MD5; a folder named *.bundle or *.manifest
// is one file, the resource bundle packed from it (bundle_folder.h). Names that the launcher
// would refuse, or that would break a list line ("|", line breaks), links and empty files are
// refused.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hm {

// A publish or pack that must not go ahead; the message says why and what to do.
class PublishRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReleaseFile {
    std::string path;    // relative, "/" between folders
    std::string source;   // where it lies on this machine; empty for a packed bundle
    std::string content;  // a packed bundle's bytes
    std::size_t packedEntries = 0;  // a packed bundle's files
    std::uint64_t size = 0;
    std::string md5;
    std::string sha256;
};

// Sorted by path. Throws PublishRefused naming every refused file.
std::vector<ReleaseFile> scanReleaseFolder(const std::string& folder);

// Why a resource name cannot be published, or "".
std::string releaseNameProblem(const std::string& path);

}  // namespace hm
