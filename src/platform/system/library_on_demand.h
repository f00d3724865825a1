// A shared library loaded when the program first needs it, not when the program starts: a start
// that never calls it pays neither its loading nor the relocation of its symbols. Its functions
// are defined by forwarders (one per function, with the library's own declaration) that ask here
// for the library's definition once.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace hm {

class LibraryOnDemand {
public:
    // What a library needs done once its functions are found, before any forwarder runs (its
    // process-wide start); the reason when that fails, empty otherwise.
    using Start = std::string (*)(const LibraryOnDemand&);

    // `file` is the library's soname; `names` the forwarded functions, ending with a null: all of
    // them are looked up at the load, so that a library without one fails the load, not a call.
    // `missingHint`, when given, follows the name of a missing function (which version is needed).
    LibraryOnDemand(const char* file, const char* const* names, Start start = nullptr, const char* missingHint = nullptr)
        : file_(file), names_(names), start_(start), missingHint_(missingHint) {}

    // Loads the library once; later calls only report the outcome. False with the reason (the
    // library or one of its functions is missing) in `error`.
    bool load(std::string& error);

    // The library's definition of a forwarded function, loading the library first when needed.
    // Callers that can fail cleanly call load first; one that meets a missing library here ends
    // the process with the reason (the install lacks a library it depends on).
    void* function(const char* name);

    // A function found by the load, without loading: for the start, which runs inside the load.
    void* found(const char* name) const;

private:
    void loadOnce();

    const char* file_;
    const char* const* names_;
    Start start_;
    const char* missingHint_;
    std::once_flag once_;
    bool loaded_ = false;                              // written once, inside the once
    std::string failure_;                              // likewise
    std::map<std::string, void*, std::less<>> found_;  // likewise
};

}  // namespace hm

// Defines the forwarders of a library loaded on demand, in the one file that names its functions:
// `accessor` (declared in namespace hm as `LibraryOnDemand& accessor()`) gives the library of
// `soname`, and each function of LIST, an X-list of (result, name, (parameters), (arguments)),
// is defined with the library's own declaration (a mismatch does not compile) and forwards to
// the library's definition, looked up once.
#define HM_LIBRARY_FORWARD_NAME(ret, name, params, args) #name,
#define HM_LIBRARY_FORWARD_CALL(ret, name, params, args)                                              \
    extern "C" ret name params {                                                                     \
        static const auto target = reinterpret_cast<decltype(&name)>(forwardedLibrary().function(#name)); \
        return target args;                                                                           \
    }
#define HM_LIBRARY_ON_DEMAND(accessor, soname, LIST)                                  \
    hm::LibraryOnDemand& hm::accessor() {                                             \
        static const char* const names[] = {LIST(HM_LIBRARY_FORWARD_NAME) nullptr};   \
        /* never destroyed: a forwarder first called by a static's clean-up finds it */ \
        static LibraryOnDemand& library = *new LibraryOnDemand(soname, names);        \
        return library;                                                               \
    }                                                                                 \
    namespace {                                                                       \
    hm::LibraryOnDemand& forwardedLibrary() { return hm::accessor(); }                \
    }                                                                                 \
    LIST(HM_LIBRARY_FORWARD_CALL)
