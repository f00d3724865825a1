// Fuzz target: the values given on the command lines of hollowmere and hollowmere-server (numbers,
// base URLs, trees, fault settings, mistyped names). Host names are not resolved here: that asks
// the system's resolver.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/command_line/value_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hm::cli;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::uint64_t n = 0;
    double d = 0;
    checkWholeNumber(text, 0, UINT64_MAX, &n);
    checkWholeNumber(text, size % 7, 65535, &n);
    checkPositiveNumber(text, &d, size % 2 == 0);
    checkBaseUrl(text, size % 2 == 0);
    if (text.find("://") != std::string::npos) checkTreeAddress(text);
    for (auto shape : {FaultSetting::Shape::Status, FaultSetting::Shape::Bytes, FaultSetting::Shape::BytesAndMs}) {
        FaultSetting f;
        parseFaultSetting(text, shape, &f);
    }
    static const std::vector<std::string> names = {"publish", "pack", "check", "serve", "keygen", "--frames", "demo"};
    nearestName(text, names);
    return 0;
}
