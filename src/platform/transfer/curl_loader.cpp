#include "platform/transfer/curl_loader.h"

#include <curl/curl.h>

#include "platform/system/library_on_demand.h"

namespace hm {

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

// The process's one start of the library, called directly: the forwarders wait for this load.
std::string startCurl(const LibraryOnDemand& curl) {
    auto init = reinterpret_cast<decltype(&curl_global_init)>(curl.found("curl_global_init"));
    auto strerror = reinterpret_cast<decltype(&curl_easy_strerror)>(curl.found("curl_easy_strerror"));
    std::string failure;
    if (CURLcode rc = init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
        failure = std::string("cannot start ") + kLibrary + ": " + strerror(rc);
    return failure;
}

LibraryOnDemand& curlLibrary() {
    // Never destroyed: the transfers' own clean-up at exit may be the first call of a forwarder.
    static LibraryOnDemand& library =
        *new LibraryOnDemand(kLibrary, kCurlFunctionNames, startCurl, "libcurl 7.66 or later is needed");
    return library;
}

}  // namespace

bool loadCurl(std::string& error) { return curlLibrary().load(error); }

void* curlFunction(const char* name) { return curlLibrary().function(name); }

}  // namespace hm
