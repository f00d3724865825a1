#include "platform/transfer/curl_loader.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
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
    // The process's one start of the library, called directly: the forwarders wait for this load.
    auto init = reinterpret_cast<decltype(&curl_global_init)>(functions["curl_global_init"]);
    auto strerror = reinterpret_cast<decltype(&curl_easy_strerror)>(functions["curl_easy_strerror"]);
    if (CURLcode rc = init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        loadFailure = std::string("cannot start ") + kLibrary + ": " + strerror(rc);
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
    std::string why;
    if (!loadCurl(why)) {
        std::fprintf(stderr, "hollowmere: %s: %s\n", name, why.c_str());
        std::abort();
    }
    return functions.find(name)->second;
}

}  // namespace hm
