// Fuzz target: the code of a script component's constructor, read for the module author's warnings.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "scripthost/constructor_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const hm::ConstructorCode code = hm::readConstructorCode(std::span<const std::uint8_t>(data, size));
    // A bare call and return is seven bytes at the least, and then stores nothing.
    if (code.onlyCallAndReturn && (size < 7 || !code.storedFields.empty())) std::abort();
    return 0;
}
