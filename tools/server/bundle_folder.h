// Resource bundles made from folders: a folder named *.bundle or *.manifest in a release (or a
// pack) is published as one zip file of that name holding the folder's files. The zip is made
// the same way every time (entries sorted by path, one fixed time stamp, no extra fields), so an
// unchanged folder gives the same bytes and is not published again.
#pragma once

#include <string>

namespace hm {

// Whether a folder of a release is a resource bundle to be packed (by its name).
bool isBundleFolderName(const std::string& name);

struct PackedBundle {
    std::string bytes;        // the zip file
    std::size_t entries = 0;  // the files in it
};

// Packs the folder's files into a zip. Throws PublishRefused naming a link, an entry that is no
// plain file, a name the launcher would refuse (or with a backslash), or a folder without files.
PackedBundle packBundleFolder(const std::string& folder, const std::string& label);

}  // namespace hm
