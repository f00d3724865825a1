// Timed actions on a component the caller names: a callback once after a delay, a callback
// again and again at an interval, stopping such a run, and removing a sound source once its clip
// has had time to play. Each run is a stepwise task of the owner, so it ends with the owner; a
// callback that fails is logged and ends only its own run.
#pragma once

#include <functional>

#include "platform/scene/component.h"
#include "platform/tasks/task.h"

namespace hm {

class SoundSource;

class InvokeTool {
public:
    using Action = std::function<void()>;

    static TaskHandle Invoke(Component* owner, Action action, float timer);
    static TaskHandle InvokeRepeat(Component* owner, Action action, float timer, float duration);
    static void StopInvoke(Component* owner, const TaskHandle& task);
    static void EeventDestroySound(Component* owner, SoundSource* audio);

private:
    static Task DoAction(Action action, float timer);
    static Task DoRepeat(Action action, float timer, float duration);
    static Task EeventSound(Ref<SoundSource> audio);
};

}  // namespace hm
