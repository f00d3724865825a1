// Each libcurl function the transfer manager calls, defined with the library's own declaration (a
// mismatch does not compile) and forwarding to the library's definition, looked up once.
#define CURL_DISABLE_TYPECHECK  // the checking macros would stand in for the definitions below
#include <curl/curl.h>

#include <cstdarg>

#include "platform/transfer/curl_loader.h"

// The functions with a fixed argument list, one row each: return type, name, parameters, and the
// arguments as a call passes them. The list is expanded twice below, into forwarders and into
// names, so a function added here gets both. One that takes "..." does not fit a row, because its
// arguments cannot be passed on by name.
#define HM_CURL_FUNCTIONS(X)                                                                               \
    X(CURLcode, curl_global_init, (long flags), (flags))                                                   \
    X(CURL*, curl_easy_init, (void), ())                                                                   \
    X(void, curl_easy_reset, (CURL * curl), (curl))                                                        \
    X(void, curl_easy_cleanup, (CURL * curl), (curl))                                                      \
    X(const char*, curl_easy_strerror, (CURLcode code), (code))                                            \
    X(CURLM*, curl_multi_init, (void), ())                                                                 \
    X(CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi))                                             \
    X(CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL * curl), (multi, curl))                       \
    X(CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL * curl), (multi, curl))                    \
    X(CURLMcode, curl_multi_perform, (CURLM * multi, int* running), (multi, running))                      \
    X(CURLMsg*, curl_multi_info_read, (CURLM * multi, int* left), (multi, left))                           \
    X(CURLMcode, curl_multi_poll, (CURLM * multi, struct curl_waitfd * fds, unsigned int count, int ms, int* numfds), \
      (multi, fds, count, ms, numfds))                                                                     \
    X(const char*, curl_multi_strerror, (CURLMcode code), (code))                                          \
    X(CURLMcode, curl_multi_wakeup, (CURLM * multi), (multi))                                              \
    X(CURLcode, curl_easy_pause, (CURL * curl, int bitmask), (curl, bitmask))                              \
    X(struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* text), (list, text))  \
    X(void, curl_slist_free_all, (struct curl_slist * list), (list))

// F has to be the function's exact type, since nothing checks the cast from the loader's untyped
// pointer; the callers below take it with decltype from the declaration in curl.h.
template <class F>
static F real(const char* name) {
    return reinterpret_cast<F>(hm::curlFunction(name));
}

// The look-up sits in a function-local static, so it runs on the first call only, and threads
// arriving together wait for that one look-up. The row for curl_easy_init becomes a function that
// looks up "curl_easy_init" and returns target (). Returning the call also works for the void
// rows, as C++ allows that for a void expression.
#define HM_CURL_FORWARD(ret, name, params, args)                                 \
    extern "C" ret name params {                                                 \
        static const auto target = real<decltype(&name)>(#name);                 \
        return target args;                                                      \
    }
HM_CURL_FUNCTIONS(HM_CURL_FORWARD)

// The functions that take their value through "...": libcurl reads it as the type the option
// (or the info) names, and so does the forwarder, by the ranges libcurl numbers its options in.
extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    static const auto target = real<decltype(&curl_easy_setopt)>("curl_easy_setopt");
    using Callback = void (*)();
    va_list values;
    va_start(values, option);
    CURLcode rc;
    // Each test relies on the ones before it having failed. CURLOPT_TIMEOUT is 13 and is read as a
    // long, CURLOPT_URL is 10002 and is read as a pointer, CURLOPT_WRITEFUNCTION is 20011 and is
    // read as a callback. The caller must pass the type that is read here: an int where a long is
    // read is undefined behaviour.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        rc = target(curl, option, va_arg(values, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        rc = target(curl, option, va_arg(values, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        rc = target(curl, option, va_arg(values, Callback));
    else if (option < CURLOPTTYPE_BLOB)
        rc = target(curl, option, va_arg(values, curl_off_t));
    else
        rc = target(curl, option, va_arg(values, void*));
    va_end(values);
    return rc;
}

extern "C" CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
    static const auto target = real<decltype(&curl_multi_setopt)>("curl_multi_setopt");
    using Callback = void (*)();
    va_list values;
    va_start(values, option);
    CURLMcode rc;
    // The multi options use the same number ranges, but no blob range is told apart here: from
    // CURLOPTTYPE_OFF_T up the value is read as curl_off_t. CURLMOPT_MAXCONNECTS, number 6, takes
    // the first branch.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        rc = target(multi, option, va_arg(values, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        rc = target(multi, option, va_arg(values, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        rc = target(multi, option, va_arg(values, Callback));
    else
        rc = target(multi, option, va_arg(values, curl_off_t));
    va_end(values);
    return rc;
}

// No choice by range is needed here. The pointer is passed on untyped, so the variable behind it
// must have the type the info names, such as a long for CURLINFO_RESPONSE_CODE.
extern "C" CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static const auto target = real<decltype(&curl_easy_getinfo)>("curl_easy_getinfo");
    va_list values;
    va_start(values, info);
    void* into = va_arg(values, void*);  // every info is written through a pointer
    va_end(values);
    return target(curl, info, into);
}

#define HM_CURL_NAME(ret, name, params, args) #name,
// The three variadic functions are spelled out because they are not rows of the list; another
// forwarder written by hand needs its name here too, or the load would not check for it.
const char* const hm::kCurlFunctionNames[] = {HM_CURL_FUNCTIONS(HM_CURL_NAME) "curl_easy_setopt", "curl_easy_getinfo",
                                              "curl_multi_setopt",
                                              nullptr};
