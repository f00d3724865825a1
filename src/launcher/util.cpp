#include "launcher/util.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "launcher/app_const.h"
#include "launcher/text_lines.h"
#include "platform/system/device.h"
#include "platform/system/md5.h"
#include "platform/system/numbers.h"

namespace hm {

namespace {

std::string lower(std::string s) {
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
        case PlatformKind::Android: return "jar:file://" + d.installLocation + "!/assets/";
        case PlatformKind::IPhone: return "file://" + d.contentFolder + "/";
        default: return d.installLocation + "/StreamingAssets/";
    }
}

std::string Util::AppResDataPath(const std::vector<std::string>& lines) {
    std::string result;
    const std::string key = std::to_string(AppConst::AppIndex);
    for (auto& line : lines) {
        if (line.empty()) continue;
        auto fields = splitFields(line);
        if (fields[0] != key) continue;
        if (device().platform == PlatformKind::Android)
            result = AppConst::WebUrl + AppConst::AppName + fields.at(1);
        else if (device().platform == PlatformKind::IPhone)
            result = AppConst::WebUrl + AppConst::AppName + fields.at(2);
    }
    return result;
}

std::array<int, 3> Util::AppVersion(const std::vector<std::string>& versions) {
    std::array<int, 3> result{0, 0, 0};
    for (auto& entry : versions) {
        if (entry.empty()) continue;
        auto parts = splitAt(entry, '.');
        if (parts.size() < 3) throw std::invalid_argument("AppVersion: \"" + entry + "\" has fewer than three parts");
        std::string major = parts[0];
        major.erase(std::remove(major.begin(), major.end(), 'v'), major.end());
        const std::string* texts[3] = {&major, &parts[1], &parts[2]};
        for (int i = 0; i < 3; ++i) {
            auto v = parseInt32(*texts[i]);
            if (!v) throw std::invalid_argument("AppVersion: \"" + *texts[i] + "\" is not a number");
            result[static_cast<std::size_t>(i)] = *v;
        }
    }
    return result;
}

std::string Util::DataPath() {
    const std::string name = lower(AppConst::AppName);
    const auto& d = device();
    if (phone()) return d.persistentFolder + "/" + name + "/";
    if (d.platform == PlatformKind::WindowsEditor) return d.installLocation + "/AssetsBundle/";
    return "c:/" + name + "/";
}

std::string Util::DllDataPath() {
    const std::string name = lower(AppConst::AppName);
    const auto& d = device();
    if (phone()) return d.persistentFolder + "/" + name + "/";
    if (d.platform == PlatformKind::WindowsEditor) return d.installLocation + "/StreamingAssets/";
    return "c:/" + name + "/";
}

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
        throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
    }
}

bool Util::NetAvailable() { return device().reachability != Reachability::NotReachable; }

bool Util::IsWifi() { return device().reachability == Reachability::ViaLocalAreaNetwork; }

}  // namespace hm
