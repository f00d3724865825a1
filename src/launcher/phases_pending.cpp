// The launcher's phases as far as they are built: each announces itself in the log. Their
// bodies take their place here phase by phase.
#include "launcher/app_start.h"
#include "platform/system/log.h"

namespace hm {

Task AppStart::LoadHotFixAssembly() {
    Log::info("launcher: LoadHotFixAssembly");
    co_return;
}

}  // namespace hm
