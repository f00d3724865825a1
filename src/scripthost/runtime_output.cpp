#include "scripthost/runtime_output.h"

#include <mono/utils/mono-logger.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/system/log.h"

namespace hm {

namespace {

// The runtime prints in pieces; a line is logged once it is complete.
void printed(const char* text, bool toError) {
    thread_local std::string pending[2];
    std::string& buffer = pending[toError ? 1 : 0];
    buffer += text ? text : "";
    for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        if (line.empty()) continue;
        if (toError)
            Log::error("script runtime: " + line);
        else
            Log::info("script runtime: " + line);
    }
}

void onPrint(const char* text, mono_bool) { printed(text, false); }
// The runtime prints an exception that no handler of a domain took, in one piece, before it
// calls the host's hook, which reports it as a script failure (counted with the others).
bool unhandledExceptionText(std::string_view text) {
    return text.starts_with("\nUnhandled Exception:\n") || text.starts_with("Unhandled Exception:\n") ||
           text.starts_with("[ERROR] FATAL UNHANDLED EXCEPTION: ");
}

void onPrintError(const char* text, mono_bool) {
    if (text && unhandledExceptionText(text)) return;
    printed(text, true);
}

void onLog(const char* domain, const char* level, const char* message, mono_bool fatal, void*) {
    std::string line = "script runtime";
    if (domain && *domain) line += std::string(" (") + domain + ")";
    line += fatal ? ": fatal: " : std::string(": ") + (level ? level : "message") + ": ";
    std::string_view text = message ? message : "";
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    line += text;
    std::string_view lv = level ? level : "";
    if (fatal || lv == "error" || lv == "critical" || lv == "warning")
        Log::error(line);
    else
        Log::info(line);
    // The runtime cannot go on after a fatal failure; returning would make it exit as if all
    // were well.
    if (fatal) std::abort();
}

}  // namespace

void routeRuntimeOutputToLog() {
    mono_trace_set_log_handler(onLog, nullptr);
    mono_trace_set_print_handler(onPrint);
    mono_trace_set_printerr_handler(onPrintError);
}

}  // namespace hm
