// What a folder tree of the update server has published, as the tools need it before they add to
// it: the resource bases that the URL list gives the asked platforms, and for each base the
// version list, the newest version, the list names in use, and what the published versions hold
// (each file's MD5 as of the newest version that lists it) and the pack list names.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace hm {

struct PublishedBase {
    std::string relative;   // e.g. "Hollowmere/res/"
    std::string folder;     // on this machine, ending with "/"
    std::string platforms;  // "android, ios"
    std::optional<std::string> versionList;  // the text of "VersionManage.txt", when there is one
    std::int64_t latestNumber = -1;
    std::string latestVersion;
    std::set<std::string> listNames;            // lists named by the version lines
    std::map<std::string, std::string> lists;   // name -> text of those that exist
    std::map<std::string, std::string> files;   // path -> MD5 as the newest listing version has it
    std::map<std::string, std::string> pack;    // path -> MD5 in the pack list
    std::optional<std::string> packList;        // its text
    bool hasBuildMark = false;
    bool hasNotice = false;
};

struct PublishedTree {
    std::string root;
    bool isNew = false;  // no URL list yet: the tools lay the tree out
    std::vector<PublishedBase> bases;
};

// The text of the URL list of a new tree: both phone platforms at "<product>/res/".
std::string newTreeUrlList();

// Reads the tree; throws PublishRefused when what is published cannot be read safely.
PublishedTree readPublishedTree(const std::string& root, bool android, bool ios);

// One line of a file list as the tools write it: the MD5 in field 0, the path in field 1, then
// the SHA-256 and the size in bytes that a verifying client checks.
std::string listLine(const std::string& md5, const std::string& path, const std::string& sha256, std::uint64_t size);

}  // namespace hm
