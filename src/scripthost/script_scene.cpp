/*
 * Holds one unowned scene pointer for script code; the failure clock's lambda captures it too, so
 * pass null before that scene dies.
 */
#include "scripthost/script_scene.h"

#include "platform/scene/scene.h"
#include "scripthost/script_failures.h"

namespace hm {

namespace {
Scene* sceneOfScripts = nullptr;
}

void setScriptScene(Scene* scene) {
    sceneOfScripts = scene;
    if (scene)
        setScriptFailureClock([scene] { return scene->clock().time(); });
    else
        setScriptFailureClock(nullptr);
}

Scene* scriptScene() { return sceneOfScripts; }

}  // namespace hm
