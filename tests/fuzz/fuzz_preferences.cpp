// Fuzz target: the stored preferences file.
#include <cstdint>
#include <string>

#include "platform/system/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hm::parsePreferences(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
