// Fuzz target: the module image check, which sees every byte of a module before the script
// runtime does.
#include <cstdint>
#include <span>

#include "scripthost/module_image_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hm::moduleImageFault(std::span<const std::uint8_t>(data, size));
    return 0;
}
