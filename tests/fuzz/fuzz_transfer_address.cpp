// Fuzz target: an address handed to a transfer (from server files and scripts).
#include <cstdint>
#include <string>

#include "platform/transfer/transfer_address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hm::parseTransferAddress(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
