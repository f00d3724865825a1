/*
 * Loads the development server's module at run time and drives it through two C functions, one to
 * open a server on a folder and one to close it. A non-null server_ marks a running server, so
 * stop() may be called twice or before any start.
 */
#include "app/demo_update_server.h"

#include <dlfcn.h>

#include "platform/system/install_layout.h"

namespace hm {

namespace {

using Open = void* (*)(const char* folder, int* port, char* error, unsigned size);
using Close = void (*)(void* server);

}  // namespace

DemoUpdateServer::~DemoUpdateServer() { stop(); }

bool DemoUpdateServer::start(const std::string& folder, std::string& error) {
    // Must come before close_ and port_ are overwritten, as they belong to the earlier server.
    stop();
    const std::string path = installLayout().lib("libhm_dev_server.so");
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = std::string("cannot load the update server's module " + path + ": ") + (why ? why : "unknown reason");
        return false;
    }
    auto open = reinterpret_cast<Open>(dlsym(module, "hm_dev_server_open"));
    close_ = reinterpret_cast<Close>(dlsym(module, "hm_dev_server_close"));
    // Both are checked before opening, so no server is started that stop() could not close.
    if (!open || !close_) {
        error = "the update server's module " + path + " is not one";
        return false;
    }
    char why[256] = {};
    server_ = open(folder.c_str(), &port_, why, sizeof why);
    if (!server_) {
        error = std::string("the update server cannot serve ") + folder + ": " + why;
        return false;
    }
    return true;
}

void DemoUpdateServer::stop() {
    if (server_) close_(server_);
    server_ = nullptr;
}

}  // namespace hm
