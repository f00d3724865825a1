/*
 * Translates platform kinds to names and back through one table, so the two directions cannot
 * disagree, and keeps the process's device facts in one object that callers read and change in
 * place.
 */
#include "platform/system/device.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace hm {

namespace {
constexpr std::array<std::pair<PlatformKind, std::string_view>, 5> kNames{{
    {PlatformKind::Android, "android"},
    {PlatformKind::IPhone, "iphone"},
    {PlatformKind::WindowsEditor, "windows-editor"},
    {PlatformKind::WindowsPlayer, "windows-player"},
    {PlatformKind::Other, "other"},
}};
}

std::string_view platformKindName(PlatformKind kind) {
    for (auto& [k, n] : kNames)
        if (k == kind) return n;
    return "other";
}

std::optional<PlatformKind> parsePlatformKind(std::string_view name) {
    std::string lower(name);
    // The unsigned char matters: std::tolower is undefined for a negative char, which a non-ASCII
    // byte can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (auto& [k, n] : kNames)
        if (n == lower) return k;
    return std::nullopt;
}

DeviceFacts& device() {
    // Made on the first call, so other static initialisers may use it; no lock guards later
    // changes.
    static DeviceFacts facts;
    return facts;
}

void resetDevice() { device() = DeviceFacts{}; }

ScreenFacts simulatedScreen(PlatformKind kind) {
    switch (kind) {
        case PlatformKind::Android:  // 20:9, a punch-hole camera 96 pixels in from the left edge
            return {2400, 1080, {96, 0, 2304, 1080}};
        case PlatformKind::IPhone:  // 19.5:9, the notch's 141 pixels on the left and right, the home indicator's 63 below
            // Width 2250 is 2532 less 141 on both sides; height 1107 is 1170 less 63.
            return {2532, 1170, {141, 63, 2250, 1107}};
        default:
            return {};
    }
}

}  // namespace hm
