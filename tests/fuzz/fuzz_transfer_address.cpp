// Fuzz target: an address handed to a transfer (from server files and scripts), a relative path
// turned into a URL path, and outside text made fit for the log.
#include <cstdint>
#include <string>

#include "platform/system/log.h"
#include "platform/transfer/transfer_address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    hm::parseTransferAddress(text);
    hm::encodeUrlPath(text);
    hm::logQuote(text);
    hm::logSafe(text, size % 64);
    return 0;
}
