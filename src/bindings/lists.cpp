// The checks behind managed/HostApi/Lists.cs for the script module: a sort or search with a
// script comparison needs the converter to the host's delegate type, or the delegate shape, that
// the module loading registered; without one the script gets an error naming it.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"

namespace hm {

using bindings::bind;

namespace {

void Lists_RequireConverter(MonoString* target) { bindings::requireConverter(scriptText(target)); }
void Lists_RequireShape(MonoString* shape) { bindings::requireShape(scriptText(shape)); }

}  // namespace

void installListBindings() {
    bind<Lists_RequireConverter>("Lists::RequireConverter");
    bind<Lists_RequireShape>("Lists::RequireShape");
}

}  // namespace hm
