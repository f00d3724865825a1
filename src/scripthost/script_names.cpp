/*
 * Builds a class's dotted log name by walking outwards through its enclosing classes.
 */
#include "scripthost/script_names.h"

#include <mono/metadata/class.h>

namespace hm {

namespace {
constexpr int kMaxNesting = 256;  // a longer chain of enclosing classes is not followed
}

std::string qualifiedClassName(MonoClass* k, std::string innermost) {
    std::string name = innermost.empty() ? std::string(mono_class_get_name(k)) : std::move(innermost);
    int depth = 0;
    for (MonoClass* outer = mono_class_get_nesting_type(k); outer && depth < kMaxNesting;
         outer = mono_class_get_nesting_type(outer), ++depth) {
        // For Inner within Outer in namespace Game: "Inner", "Outer.Inner", then
        // "Game.Outer.Inner" below.
        name = std::string(mono_class_get_name(outer)) + "." + name;
        k = outer;
    }
    // k is now the outermost class reached; nested classes carry no namespace themselves.
    std::string ns = mono_class_get_namespace(k);
    return ns.empty() ? name : ns + "." + name;
}

}  // namespace hm
