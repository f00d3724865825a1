/*
 * Turns the device's description and the app's constants into the folders and URLs the launcher
 * works with. Nothing is cached: each call asks device() again and branches on its platform. The
 * data folder is the central result, since the launcher's local marks, versions and serial are
 * read there. Errors from the parsing and hashing helpers reach the caller as exceptions.
 */
#include "launcher/util.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "formats/url_list.h"
#include "formats/version_text.h"
#include "launcher/app_const.h"
#include "platform/system/device.h"
#include "platform/system/md5.h"

namespace hm {

namespace {

std::string lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 become where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

bool phone() { return device().isPhone(); }

}  // namespace

std::string Util::AppDataPath() { return lower(device().installLocation); }

std::string Util::AppBuildResPath(int) { return ""; }

std::string Util::AppContentPath() {
    const auto& d = device();
    switch (d.platform) {
        // Android's packaged assets lie inside the app archive, so the URL names the archive, then
        // "!", then the folder within it.
        case PlatformKind::Android: return "jar:file://" + d.installLocation + "!/assets/";
        case PlatformKind::IPhone: return "file://" + d.contentFolder + "/";
        default: return d.installLocation + "/StreamingAssets/";
    }
}

// Platforms other than Android and iPhone get an empty base, which the version check treats as
// having no usable line and stops.
std::string Util::AppResDataPath(const std::vector<std::string>& lines) {
    const std::string key = std::to_string(AppConst::AppIndex);
    const std::string prefix = AppConst::WebUrl + AppConst::AppName;
    if (device().platform == PlatformKind::Android) return resourceBase(lines, key, UrlListPlatform::Android, prefix);
    if (device().platform == PlatformKind::IPhone) return resourceBase(lines, key, UrlListPlatform::Ios, prefix);
    return "";
}

std::array<int, 3> Util::AppVersion(const std::vector<std::string>& versions) {
    try {
        return versionParts(versions);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("AppVersion: ") + e.what());
    }
}

// Ends with a slash because callers append bare file names. An app name of "Demo" gives "c:/demo/"
// when the device is neither a phone nor the Windows editor.
std::string Util::DataPath() {
    const std::string name = lower(AppConst::AppName);
    const auto& d = device();
    if (phone()) return d.persistentFolder + "/" + name + "/";
    if (d.platform == PlatformKind::WindowsEditor) return d.installLocation + "/AssetsBundle/";
    return "c:/" + name + "/";
}

// Differs from DataPath only in the Windows editor; elsewhere both name the same folder, so change
// them together.
std::string Util::DllDataPath() {
    const std::string name = lower(AppConst::AppName);
    const auto& d = device();
    if (phone()) return d.persistentFolder + "/" + name + "/";
    if (d.platform == PlatformKind::WindowsEditor) return d.installLocation + "/StreamingAssets/";
    return "c:/" + name + "/";
}

// Unlike GetRelativePath, adds no final slash, and on a phone returns a plain folder without a URL
// scheme.
std::string Util::GetStreamingAssetsPath() {
    const auto& d = device();
    if (d.platform == PlatformKind::WindowsEditor) return "file://" + slashes(d.workingDirectory);
    if (phone()) return d.contentFolder;
    return "file://" + d.contentFolder;
}

std::string Util::GetRelativePath() {
    const auto& d = device();
    if (d.platform == PlatformKind::WindowsEditor)
        return "file://" + slashes(d.workingDirectory) + "/Assets/StreamingAssets/";
    if (phone()) return "file:///" + DataPath();
    return "file://" + d.contentFolder + "/";
}

std::string Util::md5file(const std::string& file) {
    try {
        return md5HexOfFile(file);
    } catch (const std::exception& e) {
        // Whatever standard exception the hashing raised, callers see a runtime_error, so they
        // cannot tell causes apart by type, only by text.
        throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
    }
}

bool Util::NetAvailable() { return device().reachability != Reachability::NotReachable; }

bool Util::IsWifi() { return device().reachability == Reachability::ViaLocalAreaNetwork; }

}  // namespace hm
