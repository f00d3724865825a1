/*
 * Opens a shared library on first use and hands out its functions by name. load and function both
 * go through one call_once, so threads that arrive together wait for a single attempt, and its
 * outcome, good or bad, stays for the life of the object. The start hook looks functions up with
 * found, because calling load from inside the once would deadlock.
 */
#include "platform/system/library_on_demand.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace hm {

void LibraryOnDemand::loadOnce() {
    void* handle = dlopen(file_, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        failure_ = std::string("cannot load ") + file_ + ": " + (why ? why : "unknown reason");
        return;
    }
    for (const char* const* name = names_; *name; ++name) {
        void* f = dlsym(handle, *name);
        if (!f) {
            failure_ = std::string(file_) + " has no function " + *name;
            if (missingHint_) failure_ += std::string(" (") + missingHint_ + ")";
            return;
        }
        found_[*name] = f;
    }
    if (start_) {
        failure_ = start_(*this);
        if (!failure_.empty()) return;
    }
    // Reached only after the start succeeds, so a failed start makes load return false even though
    // found_ is already filled.
    loaded_ = true;
}

void* LibraryOnDemand::found(const char* name) const {
    auto it = found_.find(name);
    return it == found_.end() ? nullptr : it->second;
}

bool LibraryOnDemand::load(std::string& error) {
    std::call_once(once_, [this] { loadOnce(); });
    if (!loaded_) error = failure_;
    return loaded_;
}

void* LibraryOnDemand::function(const char* name) {
    std::string why;
    if (!load(why)) {
        std::fprintf(stderr, "hollowmere: %s: %s\n", name, why.c_str());
        std::abort();
    }
    auto it = found_.find(name);
    if (it == found_.end()) {
        std::fprintf(stderr, "hollowmere: %s is not a forwarded function of %s\n", name, file_);
        std::abort();
    }
    return it->second;
}

}  // namespace hm
