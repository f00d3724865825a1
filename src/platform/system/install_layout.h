// Where the programs' own files lie, found at run time from the running executable so that an
// install can be moved as a whole and no build path is compiled in. An installed program lies in
// <root>/bin, its data in <root>/share/hollowmere and its loadable parts in <root>/lib/hollowmere;
// the build folder lays out the same two folders (links into the build and the sources).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace hm {

struct InstallLayout {
    std::string root;  // the install prefix or the build folder; empty when neither was found

    bool found() const { return !root.empty(); }
    // A file or folder of the data folder ("assets", "sim/android/base.apk") or the library folder;
    // a name relative to "share/hollowmere/" when no layout was found, so that messages name it.
    std::string data(std::string_view name) const;
    std::string lib(std::string_view name) const;
};

// The layout seen from an executable at this path: the nearest of its folder and the three above
// it that holds "share/hollowmere".
InstallLayout findInstallLayout(const std::filesystem::path& executable);

// The layout of the running executable (/proc/self/exe), found once.
const InstallLayout& installLayout();

}  // namespace hm
