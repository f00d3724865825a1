// The host's UI components for the script module, twin of managed/HostApi/UiComponents.cs: the
// launcher's panels, gray-out and the timed actions.
#include <mono/metadata/object.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/scene/node.h"
#include "scripthost/managed_action.h"
#include "scripthost/script_behaviour.h"
#include "ui/gray/ui_shader.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"
#include "ui/timed/invoke_tool.h"
#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "scripthost/script_task.h"

namespace hm {

using bindings::bind;
using bindings::bindFromAnyThread;
using bindings::dom;

namespace {

// --- panels ---
void Wait_Init(std::int64_t h, MonoString* s) {
    // The panel calls resolve their handle with hostAs and do nothing when it gives no panel, so a
    // call on a closed panel passes without a script exception.
    if (auto* w = hostAs<WaitUI>(h)) w->InitUI(scriptText(s));
}
void Progress_Init(std::int64_t h) {
    if (auto* p = hostAs<ExtractResInfoUI>(h)) p->InitExtractResUI();
}
void Progress_Renew(std::int64_t h, float cur, float max, MonoString* s) {
    if (auto* p = hostAs<ExtractResInfoUI>(h)) p->RenewInfo(cur, max, scriptText(s));
}
void Prompt_Notice(std::int64_t h, MonoString* t, MonoString* s) {
    if (auto* p = hostAs<PromptUI>(h)) p->OpenServiceNoticeUI(scriptText(t), scriptText(s));
}

// --- gray-out ---
// The managed UIShader's finalizer releases its host object on the runtime's finalizer thread,
// hence the lock.
std::mutex shadersLock;
// Hands out the map without locking, so every caller must hold shadersLock for as long as it uses
// the map or an iterator into it.
std::map<std::int64_t, std::shared_ptr<UIShader>>& shaders() {
    static std::map<std::int64_t, std::shared_ptr<UIShader>> all;
    return all;
}
// Returns a shared pointer copied under the lock, not a bare one. The caller works after the lock
// is released, and its copy keeps the object alive even if the finalizer thread erases the entry
// meanwhile.
std::shared_ptr<UIShader> shader(std::int64_t h) {
    std::lock_guard lock(shadersLock);
    auto it = shaders().find(h);
    return it == shaders().end() ? nullptr : it->second;
}
std::int64_t Shader_Create() {
    static std::int64_t next = 1;
    std::lock_guard lock(shadersLock);
    // The map and the counter both change under the lock. Numbering starts at 1 and goes up after
    // each insert, so 0 is not handed out and a released number is not used again.
    shaders()[next] = std::make_shared<UIShader>();
    return next++;
}
void Shader_Gray(std::int64_t h, std::int64_t node, MonoBoolean gray) {
    if (auto s = shader(h)) s->SetGray(hostAs<Node>(node), gray);
}
void Shader_Set(std::int64_t h, std::int64_t node, MonoString* name, MonoBoolean dis) {
    if (auto s = shader(h)) s->SetShader(hostAs<Node>(node), scriptText(name), dis);
}
void Shader_Release(std::int64_t h) {
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex is
    // unlocked first and the UIShader's destructor, if this was the last reference, runs outside
    // the lock.
    std::shared_ptr<UIShader> gone;
    std::lock_guard lock(shadersLock);
    // A number that is not in the map is passed over, so releasing the same one twice has no
    // further effect.
    if (auto it = shaders().find(h); it != shaders().end()) {
        gone = std::move(it->second);
        shaders().erase(it);
    }
}

// --- timed actions ---
std::int64_t Invoke_Start(std::int64_t owner, MonoObject* action, float timer, float duration) {
    auto* c = hostAs<ScriptBehaviour>(owner);
    // Unlike the panel calls, this one raises: an action needs both a ScriptBehaviour as its owner
    // and a delegate to call. The 0 returned stands for no task.
    if (!c || !action) {
        raiseIntoScript("NullReferenceException", "InvokeTool: no owner or no action");
        return 0;
    }
    auto fn = managedAction(dom(), action);
    // The sign of duration picks the kind of action: -1 runs it through Invoke, without a repeat,
    // while 0 or more goes to InvokeRepeat with that value.
    TaskHandle t = duration < 0 ? InvokeTool::Invoke(c, fn, timer) : InvokeTool::InvokeRepeat(c, fn, timer, duration);
    // Scripts hold the task by the number given here, and Invoke_Stop looks that number up again.
    return keepScriptTask(t);
}
void Invoke_Stop(std::int64_t owner, std::int64_t task) {
    auto it = scriptTasks().find(task);
    // A number that scriptTasks no longer holds is ignored, so a script may stop an action without
    // knowing whether it is still kept.
    if (it != scriptTasks().end()) InvokeTool::StopInvoke(hostAs<ScriptBehaviour>(owner), it->second);
}

}  // namespace

void installUiComponentBindings() {
    bind<Wait_Init>("WaitUI::WaitInit");
    bind<Progress_Init>("ExtractResInfoUI::ProgressInit");
    bind<Progress_Renew>("ExtractResInfoUI::ProgressRenew");
    bind<Prompt_Notice>("PromptUI::Notice");
    bind<Shader_Create>("UIShader::Create");
    bind<Shader_Gray>("UIShader::Gray");
    bind<Shader_Set>("UIShader::Shader");
    // The map behind this call is guarded by shadersLock, which is what allows a binding for any
    // thread. The other members here are bound with plain bind.
    bindFromAnyThread<Shader_Release>("UIShader::Release");  // from the finalizer thread
    bind<Invoke_Start>("InvokeTool::Start");
    bind<Invoke_Stop>("InvokeTool::Stop");
}

}  // namespace hm
