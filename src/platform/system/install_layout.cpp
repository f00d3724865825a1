/*
 * Finds the installation root by walking up from the running program's folder to the first one
 * that contains the data folder, then builds data and library paths from it; when none is found
 * the root stays empty and the paths are relative to the working directory.
 */
#include "platform/system/install_layout.h"

#include <system_error>

namespace hm {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kData = "share/hollowmere";
constexpr std::string_view kLib = "lib/hollowmere";
// An installed program is in <root>/bin; a test binary of the build is up to three folders below it.
constexpr int kLevelsAbove = 3;

std::string under(const std::string& root, std::string_view folder, std::string_view name) {
    std::string path = root.empty() ? std::string(folder) : root + "/" + std::string(folder);
    if (!name.empty()) path += "/" + std::string(name);
    return path;
}

}  // namespace

std::string InstallLayout::data(std::string_view name) const { return under(root, kData, name); }

std::string InstallLayout::lib(std::string_view name) const { return under(root, kLib, name); }

InstallLayout findInstallLayout(const fs::path& executable) {
    std::error_code ec;
    fs::path folder = executable.parent_path();
    // Tests the program's folder and up to three above it: for /opt/x/bin/prog, /opt/x/bin is
    // tried first, then /opt/x.
    for (int level = 0; level <= kLevelsAbove && !folder.empty(); ++level) {
        if (fs::is_directory(folder / kData, ec)) return {folder.lexically_normal().string()};
        if (folder == folder.root_path()) break;
        folder = folder.parent_path();
    }
    return {};
}

const InstallLayout& installLayout() {
    static const InstallLayout layout = [] {
        std::error_code ec;
        // The kernel's link names the real binary, so a start through a symbolic link still finds
        // the installation.
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        return ec ? InstallLayout{} : findInstallLayout(self);
    }();
    return layout;
}

}  // namespace hm
