// The demo's update server: the development server serving the sample tree on 127.0.0.1. It is
// loaded from its own module when the demo starts, so that the HTTP server library and the TLS
// libraries under it are not loaded by the client's other starts.
#pragma once

#include <string>

namespace hm {

class DemoUpdateServer {
public:
    DemoUpdateServer() = default;
    ~DemoUpdateServer();
    DemoUpdateServer(const DemoUpdateServer&) = delete;
    DemoUpdateServer& operator=(const DemoUpdateServer&) = delete;

    // Serves `folder` at a free port. Returns false with the reason in `error` when the module
    // cannot be loaded or the server cannot listen.
    bool start(const std::string& folder, std::string& error);
    // Stops serving; the module stays loaded (its server thread is gone by then).
    void stop();
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    void* server_ = nullptr;
    void (*close_)(void*) = nullptr;
    int port_ = 0;
};

}  // namespace hm
