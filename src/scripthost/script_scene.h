// The scene that script code's scene-wide lookups and frame time refer to (the start scene once
// a module runs). Its clock also times the counting of repeated script failures.
#pragma once

namespace hm {

class Scene;

void setScriptScene(Scene* scene);
Scene* scriptScene();

}  // namespace hm
