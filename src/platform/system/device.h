// What the client knows about the device it runs on: platform kind, folders, network
// reachability and the screen sleep time-out. One object of settings that the command line and
// the tests fill in, so every kind of platform can be run on a development machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hm {

enum class PlatformKind {
    Android,
    IPhone,
    WindowsEditor,  // the development environment on Windows
    WindowsPlayer,  // a Windows build of the client
    Other,
};

std::string_view platformKindName(PlatformKind kind);
// Accepts the names printed by platformKindName, case-insensitively ("android", "iphone", ...).
std::optional<PlatformKind> parsePlatformKind(std::string_view name);

// Network reachability as the platform reports it.
enum class Reachability : int {
    NotReachable = 0,
    ViaCarrierDataNetwork = 1,
    ViaLocalAreaNetwork = 2,
};

namespace SleepTimeout {
inline constexpr int NeverSleep = -1;
inline constexpr int SystemSetting = -2;
}  // namespace SleepTimeout

// A rectangle of the screen in pixels, from its lower left corner (y up, as screen points run).
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The screen: its size in pixels and the part of it that no notch, camera cut-out, rounded
// corner or system bar covers (the safe area).
struct ScreenFacts {
    int width = 1280, height = 720;
    PixelRect safeArea{0, 0, 1280, 720};
    friend bool operator==(const ScreenFacts&, const ScreenFacts&) = default;
};

// The screen a simulated device of that kind reports, held in landscape as the game is: an
// Android phone with a camera cut-out on its left edge, an iPhone with a notch on its left edge
// and the home indicator along its bottom; the desktop kinds a window of 1280x720 with nothing
// covered.
ScreenFacts simulatedScreen(PlatformKind kind);

struct DeviceFacts {
    PlatformKind platform = PlatformKind::Other;
    std::string installLocation;    // on Android the path of the app's package file
    std::string contentFolder;      // the packaged content folder
    std::string persistentFolder;   // the persistent writable folder
    std::string workingDirectory;   // the process's current working directory
    std::string applicationData;    // the application's data path (desktop module folder source)
    Reachability reachability = Reachability::ViaLocalAreaNetwork;
    int sleepTimeout = SleepTimeout::SystemSetting;  // seconds, or a SleepTimeout value
    ScreenFacts screen;  // whoever sets the platform kind sets its screen (simulatedScreen)

    bool isPhone() const { return platform == PlatformKind::Android || platform == PlatformKind::IPhone; }
};

// The device facts of this process. Tests reset them with resetDevice().
DeviceFacts& device();
void resetDevice();

}  // namespace hm
