// The launcher's phases and counts as events: the boot's steps, the files the update and the
// resource packs store, the module's start, and the channel login bridge's outcomes. The demo and
// the terminal view subscribe; the log keeps its own lines for people. Emitted on the main thread.
#pragma once

#include <functional>

#include "platform/system/event_hub.h"

namespace hm {

struct LaunchEvent {
    enum class Kind {
        Extraction,           // the packaged files are extracted (UnzipFile begins)
        VersionCheck,         // the update server's version list is checked (ChackVersion begins)
        UpdateDownload,       // the update's files are downloaded (ChackLoad begins)
        ModuleLoading,        // the script module is loaded (LoadHotFixAssembly begins)
        ModuleRunning,        // the module's InitGame has run
        FileStored,           // a file of the update or of a resource pack is stored
        PackDownloadStarted,  // the background resource-pack download has begun
        ChannelLogin,         // the channel's login succeeded; the module is told (SDKLogin)
        ChannelLoginFailed,   // the channel's login failed; the module is told (SDKLoginFailed)
        AccountSwitched,      // the channel switched the account (SwitchAccount)
        ChannelLogout,        // the channel logged the account out (LoginOut)
        QuitGame,             // the back key, and the channel has no exit dialog: the module is told
        ExitDialog,           // the back key opens the channel's own exit dialog
        ApplicationEnds,      // the channel's exit is confirmed: the application ends
    };
    Kind kind;
};

class LaunchEvents {
public:
    static Subscription subscribe(std::function<void(const LaunchEvent&)> handler);
    static void emit(LaunchEvent::Kind kind);
};

}  // namespace hm
