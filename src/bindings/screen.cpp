// The screen's facts for the script module, twin of managed/HostApi/Screen.cs: the device's
// screen (size and safe area in pixels) and the canvas of the script scene on it (reference size,
// scale factor, safe area in canvas units).
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/scene.h"
#include "platform/system/device.h"
#include "platform/ui/screen_facts.h"
#include "platform/ui/view_mapping.h"

namespace hm {

using bindings::bind;

namespace {

CanvasFacts canvasNow() {
    Scene* s = scriptScene();
    return s ? canvasFacts(*s, device().screen) : canvasFacts(Vec2{1280, 720}, device().screen);
}

std::int32_t Screen_GetSize(std::int32_t axis) { return axis == 0 ? device().screen.width : device().screen.height; }
void Screen_GetSafeArea(MonoBoolean inCanvas, CanvasRect* out) {
    if (inCanvas) {
        *out = canvasNow().safeArea;
        return;
    }
    const PixelRect& a = device().screen.safeArea;
    *out = {a.x, a.y, a.width, a.height};
}
void Screen_GetReferenceSize(Vec2* out) { *out = canvasNow().referenceSize; }
float Screen_GetScaleFactor() { return canvasNow().scaleFactor; }

}  // namespace

void installScreenBindings() {
    bind<Screen_GetSize>("Screen::GetSize");
    bind<Screen_GetSafeArea>("Screen::GetSafeArea");
    bind<Screen_GetReferenceSize>("Screen::GetReferenceSize");
    bind<Screen_GetScaleFactor>("Screen::GetScaleFactor");
}

}  // namespace hm
