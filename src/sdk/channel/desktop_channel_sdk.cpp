/*
 * Logs a call the first time its name is seen, releasing the lock before the log line is written.
 */
#include "sdk/channel/desktop_channel_sdk.h"

#include "platform/system/log.h"

namespace hm {

void DesktopChannelSdk::note(const char* call) {
    {
        std::lock_guard lock(mutex_);
        if (!noted_.insert(call).second) return;
    }
    Log::info(std::string("channel: no channel SDK on this platform; ") + call + " does nothing");
}

}  // namespace hm
