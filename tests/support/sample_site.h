// A copy of the sample update-server tree, served on 127.0.0.1, that a test may change; the update
// server's base URL points at it while the fixture lives. A fixture holding a client derives from
// it and lets the client go first: the kept-alive connections are closed after the client.
#pragma once

#include <filesystem>
#include <string>

#include "launcher/app_const.h"
#include "platform/transfer/transfer_manager.h"
#include "support/temp_dir.h"
#include "tools/dev_server/dev_http_server.h"

namespace hm::test {

struct SampleSite {
    TempDir site;
    DevHttpServer server{site.path()};

    SampleSite() {
        std::filesystem::copy(HM_EXAMPLE_SERVER_DIR, site.path(), std::filesystem::copy_options::recursive);
        server.start();
        AppConst::WebUrl = server.baseUrl();
    }
    ~SampleSite() {
        TransferManager::shared().closeConnections();
        AppConst::WebUrl = savedUrl_;
    }
    SampleSite(const SampleSite&) = delete;
    SampleSite& operator=(const SampleSite&) = delete;

private:
    std::string savedUrl_ = AppConst::WebUrl;
};

}  // namespace hm::test
