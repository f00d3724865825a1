/*
 * Demangles an object's dynamic type name, keeping the raw name when that fails.
 */
#include "platform/core/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace hm {

std::string typeNameOf(const Object& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && readable) ? readable : mangled;
    // The demangler allocates with malloc; null is fine here.
    std::free(readable);
    if (out.rfind("hm::", 0) == 0) out = out.substr(4);
    return out;
}

}  // namespace hm
