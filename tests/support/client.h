// A client world for launcher and panel tests: the virtual-clock world, the component types of
// every subsystem, the call bindings of the script module, the app package of the repository (or
// a copy of it to change), stored preferences in a fresh folder, and the log captured.
#pragma once

#include <filesystem>

#include "bindings/call_bindings.h"
#include "launcher/launcher_types.h"
#include "network/network_types.h"
#include "platform/resources/resources.h"
#include "platform/system/device.h"
#include "platform/system/log.h"
#include "sdk/sdk_types.h"
#include "support/temp_dir.h"
#include "support/world.h"
#include "ui/panels/panel_types.h"
#include "ui/ui_types.h"

namespace hm::test {

inline void registerAllComponentTypes() {
    auto& r = ComponentRegistry::global();
    registerPanelComponentTypes(r);
    registerUiComponentTypes(r);
    registerNetworkComponentTypes(r);
    registerLauncherComponentTypes(r);
    registerSdkComponentTypes(r);
    useCallBindings();
}

struct Client {
    TempDir writable;
    TempDir package;  // a copy of the app package that a test may change
    ScopedLogCapture log;
    std::unique_ptr<World> world;

    explicit Client(PlatformKind platform = PlatformKind::WindowsPlayer) {
        registerAllComponentTypes();
        std::filesystem::copy(HM_SOURCE_DIR "/assets", package.path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        resetDevice();
        device().platform = platform;
        device().screen = simulatedScreen(platform);
        device().persistentFolder = writable.path();
        resources().setPackageFolder(package.path());
        world = std::make_unique<World>();
    }
    ~Client() {
        world.reset();
        resetDevice();
    }
    Scene& scene() { return world->scene; }
    // Loads the start scene; its launcher boots at once.
    void start() { resources().loadScene("Scenes/Start", scene()); }
};

}  // namespace hm::test
