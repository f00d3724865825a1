#include "platform/transfer/curl_loader.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace hm {

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

std::once_flag loadOnce;
std::string loadFailure;
std::atomic<bool> loaded{false};
std::map<std::string, void*, std::less<>> functions;  // filled once, before `loaded`

void load() {
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        loadFailure = std::string("cannot load ") + kLibrary + ": " + (why ? why : "unknown reason");
        return;
    }
    for (const char* const* name = kCurlFunctionNames; *name; ++name) {
        void* f = dlsym(handle, *name);
        if (!f) {
            loadFailure = std::string(kLibrary) + " has no function " + *name + " (libcurl 7.66 or later is needed)";
            return;
        }
        functions[*name] = f;
    }
    // Through the forwarder, now that it has its target: the process's one start of the library.
    CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) {
        loadFailure = std::string("cannot start ") + kLibrary + ": " + curl_easy_strerror(rc);
        return;
    }
    loaded = true;
}

}  // namespace

bool loadCurl(std::string& error) {
    std::call_once(loadOnce, load);
    if (!loaded) error = loadFailure;
    return loaded;
}

void* curlFunction(const char* name) {
    auto it = functions.find(name);
    if (it == functions.end()) {
        std::fprintf(stderr, "hollowmere: %s called before libcurl was loaded\n", name);
        std::abort();
    }
    return it->second;
}

}  // namespace hm
