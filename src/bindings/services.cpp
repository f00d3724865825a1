// Host services for the script module that the script host's own calls do not cover, twin of
// the frame-time members of managed/HostApi/Services.cs and the shape check of Lists.cs.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/scene.h"

namespace hm {

using bindings::bind;

namespace {

float Time_DeltaTime() { return scriptScene() ? scriptScene()->clock().deltaTime() : 0.0f; }
int Time_FrameCount() { return scriptScene() ? static_cast<int>(scriptScene()->clock().frame()) : 0; }
void Lists_RequireShape(MonoString* shape) { bindings::requireShape(scriptText(shape)); }

}  // namespace

void installServiceBindings() {
    bind("Time::get_deltaTime", (const void*)Time_DeltaTime);
    bind("Time::get_frameCount", (const void*)Time_FrameCount);
    bind("Lists::RequireShape", (const void*)Lists_RequireShape);
}

}  // namespace hm
