/*
 * Decides, once a change of the watched files is reported, whether the new module replaces the
 * running one. The image must be read and pass the trial before the symbols are looked at; only
 * then do both go to `replace`. An empty `fault` means that nothing has failed so far, and each
 * reported change adds to one of the two counters.
 */
#include "scripthost/live_reload.h"

#include <exception>
#include <filesystem>

#include "platform/system/files.h"
#include "platform/system/log.h"
#include "scripthost/module_trial.h"

namespace hm {

namespace {
// Far above any module; a file beyond it is not read into memory.
constexpr std::uintmax_t kMaxImageBytes = 256u << 20;
}  // namespace

// The order of the two paths matters: poll takes the module from index 0 and the symbols from
// index 1.
LiveReload::LiveReload(std::string moduleFile, std::string symbolFile, Entry entry, Replace replace,
                       ModuleFileWatch::Timing timing)
    : watch_({std::move(moduleFile), std::move(symbolFile)}, timing), entry_(std::move(entry)), replace_(std::move(replace)) {}

void LiveReload::poll(double now) {
    if (!watch_.poll(now)) return;
    const std::string& moduleFile = watch_.paths()[0];
    const std::string& symbolFile = watch_.paths()[1];
    std::vector<std::uint8_t> image, symbols;
    std::string fault;
    try {
        // Asked before reading, so an oversized file costs no memory; exactly 256 MiB still
        // passes. A missing file throws here and becomes a fault like a failed read.
        if (std::filesystem::file_size(moduleFile) > kMaxImageBytes)
            fault = "it is larger than " + std::to_string(kMaxImageBytes >> 20) + " MiB";
        else
            image = files::readBytes(moduleFile);
    } catch (const std::exception& e) {
        fault = std::string("it cannot be read: ") + e.what();
    }
    // The trial runs only on an image that was read, so a read error keeps its own reason.
    if (fault.empty()) fault = moduleTrialFault(image, entry_.type, entry_.method);
    if (!fault.empty()) {
        ++refusals_;
        Log::error("live reload: " + moduleFile + " is not loaded: " + fault + "; the running module goes on");
        return;
    }
    // Symbols are a help, not a need: a module without them runs, its stack lines without files.
    try {
        if (files::isFile(symbolFile)) symbols = files::readBytes(symbolFile);
    } catch (const std::exception&) {
        symbols.clear();
    }
    // Counted before the call, so `replace` already sees the new number. Both buffers are moved
    // out and belong to the callback from here on.
    ++replacements_;
    Log::info("live reload: " + moduleFile + " changed: the module starts again");
    replace_(std::move(image), std::move(symbols));
}

}  // namespace hm
