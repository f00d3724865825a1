// The development server as a module of its own, loaded by the demo when it serves the sample
// tree: the HTTP server library and the TLS libraries it stands on stay out of every other start.
// A plain C surface, so that the demo needs no symbol of the server at link time.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "tools/dev_server/dev_http_server.h"

extern "C" {

// Serves `folder` on 127.0.0.1 at a free port; null (with the reason in `error`, `size` bytes at
// most) when it cannot listen.
__attribute__((visibility("default"))) void* hm_dev_server_open(const char* folder, int* port, char* error,
                                                                unsigned size) {
    try {
        auto server = std::make_unique<hm::DevHttpServer>(folder);
        *port = server->start();
        if (*port > 0) return server.release();
        if (size) std::snprintf(error, size, "cannot listen on 127.0.0.1");
    } catch (const std::exception& e) {
        if (size) std::snprintf(error, size, "%s", e.what());
    }
    return nullptr;
}

__attribute__((visibility("default"))) void hm_dev_server_close(void* server) {
    delete static_cast<hm::DevHttpServer*>(server);
}
}
