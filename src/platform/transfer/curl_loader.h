// libcurl is loaded when the first HTTP transfer starts, not when the client starts: a start that
// fetches nothing (the desktop reads its module from local files) never pays for it, and with its
// protocols (TLS, SSH, LDAP, Kerberos, RTMP) it brings some thirty shared libraries. The transfer
// manager calls libcurl as usual; each function it uses is defined here and forwards to the
// library's own.
#pragma once

#include <string>

namespace hm {

// Loads libcurl and starts it for the process, once; later calls only report the outcome.
// Returns false with the reason (the library or one of its functions is missing) in `error`.
bool loadCurl(std::string& error);

// The library's own definition of one of the forwarded functions, loading the library first when
// needed. The transfer manager calls loadCurl before any forwarder, so that a library that cannot
// be had ends a transfer; a caller that skips it and meets a missing library ends the process.
void* curlFunction(const char* name);

// The forwarded functions' names, ending with a null; the loader finds all of them at once, so
// that a libcurl too old for one of them fails the load, not a later call.
extern const char* const kCurlFunctionNames[];

}  // namespace hm
