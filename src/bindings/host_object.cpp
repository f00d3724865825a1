// The members of every host object for the script module, twin of managed/HostApi/HostObject.cs:
// whether its handle still names a live object (a destroyed one reads as null) and its
// destruction at the end of the frame.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/node.h"

namespace hm {

using bindings::bind;

namespace {

MonoBoolean HostObject_Alive(std::int64_t h) { return hostObjectOf(h) != nullptr; }
void HostObject_Destroy(std::int64_t h) {
    if (auto* n = hostAs<Node>(h))
        n->destroy();
    else if (auto* c = hostAs<Component>(h))
        c->destroy();
}

}  // namespace

void installHostObjectBindings() {
    bind<HostObject_Alive>("HostObject::Alive");
    bind<HostObject_Destroy>("HostObject::DestroyHandle");
}

}  // namespace hm
