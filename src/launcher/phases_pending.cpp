// The launcher's phases as far as they are built: each announces itself in the log. Their
// bodies take their place here phase by phase.
#include "launcher/app_start.h"
#include "platform/system/log.h"

namespace hm {

Task AppStart::UnzipFile() {
    Log::info("launcher: UnzipFile");
    co_return;
}

Task AppStart::ChackVersion() {
    Log::info("launcher: ChackVersion");
    co_return;
}

Task AppStart::LoadHotFixAssembly() {
    Log::info("launcher: LoadHotFixAssembly");
    co_return;
}

void AppStart::SetStartUpdata(const std::string& url, const std::vector<std::string>& txtList,
                              const std::vector<std::string>& verName) {
    startTask(ChackLoad(url, txtList, verName));
}

Task AppStart::ChackLoad(std::string url, std::vector<std::string> txtList, std::vector<std::string>) {
    Log::info("launcher: ChackLoad " + url + " (" + std::to_string(txtList.size()) + " versions)");
    co_return;
}

}  // namespace hm
