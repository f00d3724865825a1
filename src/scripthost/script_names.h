// How the host names script classes in its log lines and errors: "Namespace.Outer.Inner", the
// classes a class is nested in included.
#pragma once

#include <string>

typedef struct _MonoClass MonoClass;

namespace hm {

// `innermost` stands for the class's own name when given (an iterator's routine, say).
std::string qualifiedClassName(MonoClass* k, std::string innermost = {});

}  // namespace hm
