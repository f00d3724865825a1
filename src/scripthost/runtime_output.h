// The script runtime's own output (its warnings, its error texts, its banners for a missing
// member, an unhandled exception or a fatal failure) goes to the host log instead of the
// process's standard output and error, so a user's log holds why a module broke.
#pragma once

namespace hm {

// Installs the runtime's log and print handlers; call before the runtime starts.
void routeRuntimeOutputToLog();

}  // namespace hm
