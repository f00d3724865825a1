// The component's own member for the script module, twin of managed/HostApi/Component.cs: the
// scene node it belongs to.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/node.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

MonoObject* Component_GetNode(std::int64_t h) {
    auto* c = hostAs<Component>(h);
    return c ? wrapHost(dom(), c->node()) : nullptr;
}

}  // namespace

void installComponentBindings() { bind<Component_GetNode>("Component::NodeOf"); }

}  // namespace hm
