// `check`: reads an update-server tree as the launcher will (the URL list, each platform's build
// mark, notice, version list, every newer version's file list and every file it names, the pack
// list and its files, their signatures and hashes, the signed index of the tree) and reports each line phones will skip, misread or refuse, each file they
// cannot get, and what a phone at a given local version would download.
#pragma once

#include <optional>
#include <string>

#include "tools/server/check_report.h"

namespace hm {

class TreeSource;

struct CheckOptions {
    std::string localVersion = "v0.0.0";  // the phone's "GameVersion.txt"
    bool android = true;
    bool ios = true;
    std::optional<std::string> buildMark;  // the client build's "Md5.txt", when known
    std::string trustedKey;                // the key phones verify with; empty: signatures not checked
};

CheckReport checkTree(TreeSource& source, const CheckOptions& options);

}  // namespace hm
