/*
 * Each public call checks the owner and hands one of three private coroutines to its startTask;
 * the coroutines do the waiting and the work. With a null owner the start calls log an error and
 * start nothing, while StopInvoke does nothing.
 */
#include "ui/timed/invoke_tool.h"

#include "platform/system/log.h"
#include "platform/ui/sound_source.h"

namespace hm {

TaskHandle InvokeTool::Invoke(Component* owner, Action action, float timer) {
    if (!owner) {
        Log::error("InvokeTool.Invoke: no owner component");
        return {};
    }
    return owner->startTask(DoAction(std::move(action), timer));
}

TaskHandle InvokeTool::InvokeRepeat(Component* owner, Action action, float timer, float duration) {
    if (!owner) {
        Log::error("InvokeTool.InvokeRepeat: no owner component");
        return {};
    }
    return owner->startTask(DoRepeat(std::move(action), timer, duration));
}

void InvokeTool::StopInvoke(Component* owner, const TaskHandle& task) {
    if (owner) owner->stopTask(task);
}

void InvokeTool::EeventDestroySound(Component* owner, SoundSource* audio) {
    if (!owner) {
        Log::error("InvokeTool.EeventDestroySound: no owner component");
        return;
    }
    owner->startTask(EeventSound(audio));
}

Task InvokeTool::DoAction(Action action, float timer) {
    co_await waitSeconds(timer);
    action();
}

// The interval is waited after each call: with timer 2 and duration 5 the action runs at about 2,
// 7 and 12 seconds. The loop has no exit of its own.
Task InvokeTool::DoRepeat(Action action, float timer, float duration) {
    co_await waitSeconds(timer);
    for (;;) {
        action();
        co_await waitSeconds(duration);
    }
}

Task InvokeTool::EeventSound(Ref<SoundSource> audio) {
    SoundSource* source = audio.get();
    float length = source ? source->clipLength() : 0;
    co_await waitSeconds(length);
    // The reference is asked again because the source may have gone during the wait; the pointer
    // taken before it must not be reused here.
    if (auto* s = audio.get()) s->destroy();
}

}  // namespace hm
