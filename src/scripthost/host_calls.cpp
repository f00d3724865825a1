/*
 * Implements the functions behind the script-side host API and registers them with Mono as
 * internal calls. Managed wrappers hold only a number: wrapHost creates a wrapper with a handle
 * from the table, and later calls pass that handle back to be looked up, which gives null once the
 * object is gone. HTTP transfers and tasks are likewise known to scripts by ids into maps kept
 * here. Errors are set as pending exceptions, so a function that raises one still has to return by
 * itself. Scene lookups and the script clock need setScriptScene first.
 */
#include "scripthost/host_calls.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/resources/resources.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "platform/system/preferences.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "platform/transfer/http_transfer.h"
#include "scripthost/host_objects.h"
#include "scripthost/script_behaviour.h"
#include "scripthost/script_runtime.h"
#include "scripthost/json_mapper.h"
#include "scripthost/managed_action.h"
#include "scripthost/script_failures.h"
#include "scripthost/script_task.h"

namespace hm {

// Null until a handler is installed; the generic component calls below then use the engine's own
// answer.
ComponentCallHandler addComponentRedirect = nullptr;
ComponentCallHandler getComponentRedirect = nullptr;

// --- host object handles ---

// A handle names one host object for the life of the domain and is never reused, so a wrapper
// that script code keeps after its object is gone reads as null. Entries of destroyed objects
// are swept out as the table grows, so churning nodes leaves it at the size of what is alive.
namespace {
// Two maps that mirror each other: byHandle holds the references that tell whether an object still
// lives, byObject finds the handle already given to an address. The addresses in byObject are only
// compared, not followed, as the object behind one may be gone.
struct Table {
    std::int64_t next = 1;
    std::unordered_map<std::int64_t, Ref<Object>> byHandle;
    std::unordered_map<const Object*, std::int64_t> byObject;
    std::size_t sweepAt = 1024;

    void sweep() {
        for (auto it = byHandle.begin(); it != byHandle.end();) {
            if (it->second.get()) {
                ++it;
                continue;
            }
            it = byHandle.erase(it);
        }
        // Runs after the loop above, because an address is dropped on the ground that its handle
        // has just been erased.
        std::erase_if(byObject, [&](const auto& entry) { return !byHandle.contains(entry.second); });
        // Doubling the survivors spreads the cost of sweeping over many new handles: 1500 left
        // means the next sweep at 3000, 300 left means 1024.
        sweepAt = std::max<std::size_t>(1024, byHandle.size() * 2);
    }
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

// Gives an object the same handle as long as it lives, so wrappers made at different times agree.
// Null gives 0, which is no object's handle since counting starts at 1.
std::int64_t hostHandleOf(Object* o) {
    if (!o) return 0;
    auto& t = table();
    if (auto it = t.byObject.find(o); it != t.byObject.end()) {
        // Finding the address is not enough: the allocator may have placed a new object where a
        // destroyed one stood. Only if the reference still leads to this very object does the old
        // handle count.
        if (auto h = t.byHandle.find(it->second); h != t.byHandle.end() && h->second.get() == o) return it->second;
        t.byHandle.erase(it->second);  // another object that had the same address, now gone
        t.byObject.erase(it);
    }
    // Sweeping comes before the new entry is made, so the table may pass sweepAt only when that
    // many objects are alive.
    if (t.byHandle.size() >= t.sweepAt) t.sweep();
    std::int64_t h = t.next++;
    t.byHandle[h] = Ref<Object>(o);
    t.byObject[o] = h;
    return h;
}

Object* hostObjectOf(std::int64_t h) {
    auto& t = table();
    auto it = t.byHandle.find(h);
    return it == t.byHandle.end() ? nullptr : it->second.get();
}

std::size_t hostHandleCount() { return table().byHandle.size(); }

// Leaves the next handle number as it is, so that a wrapper from before the clearing cannot come
// to name an object registered after it.
void forgetHostObjects() {
    table().byHandle.clear();
    table().byObject.clear();
    table().sweepAt = 1024;
}

// Turns a host object into what script code sees. A script component gives back its own script
// object; another object gets a new wrapper on each call, so two wrappers of one node are
// different managed objects with an equal handle.
MonoObject* wrapHost(ScriptDomain& domain, Object* o) {
    if (!o || !o->alive()) return nullptr;
    if (auto* sb = dynamic_cast<ScriptBehaviour*>(o)) return sb->scriptObject();
    // The host API class of the same name as the object's type (Node, Text, WaitUI, ...), or
    // the plain Component.
    MonoClass* klass = domain.hostClass(typeNameOf(*o).c_str());
    if (!klass) klass = domain.hostClass("Component");
    // mono_object_new allocates without running a constructor, so the handle has to be written
    // into the field directly. The field is looked up on HostObject, the class that declares it.
    MonoObject* obj = mono_object_new(domain.raw(), klass);
    std::int64_t handle = hostHandleOf(o);
    MonoClassField* field = mono_class_get_field_from_name(domain.hostClass("HostObject"), "handle");
    mono_field_set_value(obj, field, &handle);
    return obj;
}

std::string scriptText(MonoString* s) {
    if (!s) return {};
    char* u = mono_string_to_utf8(s);
    // The buffer belongs to Mono's allocator, hence the copy and mono_free. The copy ends at the
    // first zero byte, as it is built from a C string.
    std::string out = u ? u : "";
    mono_free(u);
    return out;
}

MonoString* newScriptText(const std::string& s) { return mono_string_new(mono_domain_get(), s.c_str()); }

std::vector<std::string> scriptTexts(MonoArray* array) {
    std::vector<std::string> out;
    if (!array) return out;
    uintptr_t n = mono_array_length(array);
    for (uintptr_t i = 0; i < n; ++i) out.push_back(scriptText(mono_array_get(array, MonoString*, i)));
    return out;
}

MonoArray* newScriptTexts(const std::vector<std::string>& texts) {
    MonoArray* a = mono_array_new(mono_domain_get(), mono_get_string_class(), texts.size());
    // The setref macro stores through the collector's write barrier, which a plain assignment of a
    // reference into a managed array would skip.
    for (std::size_t i = 0; i < texts.size(); ++i) mono_array_setref(a, i, newScriptText(texts[i]));
    return a;
}

// Picks the exception by its name; a kind other than the two tested becomes an
// InvalidOperationException. The exception is thrown only when the internal call returns to
// managed code, so native code after this call goes on running.
void raiseIntoScript(const char* kind, const std::string& message) {
    MonoException* e = nullptr;
    const std::string k = kind;
    if (k == "NullReferenceException")
        e = mono_get_exception_null_reference();
    else if (k == "ArgumentException")
        e = mono_get_exception_argument(nullptr, message.c_str());
    else
        e = mono_get_exception_invalid_operation(message.c_str());
    // Mono's null reference exception is made without our message, so the log is the one place
    // where that text appears.
    if (k == "NullReferenceException") Log::error("script host: " + message);
    // With false for overwrite, an exception already pending is kept and the first error is the
    // one the script sees.
    mono_runtime_set_pending_exception(e, false);
}

namespace {

// Needs a current domain, as the pointer is followed without a test.
ScriptDomain& dom() { return *ScriptDomain::current(); }

std::string str(MonoString* s) { return scriptText(s); }
MonoString* mstr(const std::string& s) { return newScriptText(s); }

// On null the exception is already pending; the caller's part is to return at once with an empty
// result.
Node* nodeOrRaise(std::int64_t h) {
    Node* n = hostAs<Node>(h);
    if (!n) raiseIntoScript("NullReferenceException", "the scene node is null or destroyed");
    return n;
}

// --- Log, Time ---
void Log_Info(MonoString* s) { Log::info(str(s)); }
void Log_Error(MonoString* s) { Log::error(str(s)); }

// --- HostObject ---
MonoBoolean HostObject_Alive(std::int64_t h) { return hostObjectOf(h) != nullptr; }
// Tries the handle as a node, then as a component. A handle whose object is gone matches neither,
// so destroying twice does nothing the second time.
void HostObject_Destroy(std::int64_t h) {
    if (auto* n = hostAs<Node>(h))
        n->destroy();
    else if (auto* c = hostAs<Component>(h))
        c->destroy();
}

// --- Node ---
MonoString* Node_GetName(std::int64_t h) {
    Node* n = nodeOrRaise(h);
    return n ? mstr(n->name()) : nullptr;
}
void Node_SetName(std::int64_t h, MonoString* s) {
    if (Node* n = nodeOrRaise(h)) n->setName(str(s));
}
MonoBoolean Node_GetActive(std::int64_t h) {
    Node* n = nodeOrRaise(h);
    return n && n->activeSelf();
}
void Node_SetActive(std::int64_t h, MonoBoolean on) {
    if (Node* n = nodeOrRaise(h)) n->setActive(on);
}
MonoObject* Node_Find(std::int64_t h, MonoString* path) {
    Node* n = nodeOrRaise(h);
    return n ? wrapHost(dom(), n->find(str(path))) : nullptr;
}
MonoObject* Node_Parent(std::int64_t h) {
    Node* n = nodeOrRaise(h);
    return n ? wrapHost(dom(), n->parent()) : nullptr;
}
MonoObject* Node_CreateChild(std::int64_t h, MonoString* name) {
    Node* n = nodeOrRaise(h);
    return n ? wrapHost(dom(), n->createChild(str(name))) : nullptr;
}
// Declared ahead because its body needs the scene pointer, which is defined further down.
MonoObject* Node_FindInScene(MonoString* name);
// The generic calls are the ones that can be redirected. The ByType calls below go straight to the
// engine's version, so they reach host types only.
MonoObject* Node_AddComponentGeneric(std::int64_t h, MonoReflectionType* type) {
    Node* n = nodeOrRaise(h);
    if (!n) return nullptr;
    if (!addComponentRedirect) return engineAddComponent(dom(), n, type);
    return addComponentRedirect(dom(), n, type);
}
MonoObject* Node_GetComponentGeneric(std::int64_t h, MonoReflectionType* type) {
    Node* n = nodeOrRaise(h);
    if (!n) return nullptr;
    if (!getComponentRedirect) return engineGetComponent(dom(), n, type);
    return getComponentRedirect(dom(), n, type);
}
MonoObject* Node_AddComponentByType(std::int64_t h, MonoReflectionType* type) {
    Node* n = nodeOrRaise(h);
    return n ? engineAddComponent(dom(), n, type) : nullptr;
}
MonoObject* Node_GetComponentByType(std::int64_t h, MonoReflectionType* type) {
    Node* n = nodeOrRaise(h);
    return n ? engineGetComponent(dom(), n, type) : nullptr;
}
// Unlike the node calls, this one raises nothing for a missing component and returns null.
MonoObject* Component_GetNode(std::int64_t h) {
    auto* c = hostAs<Component>(h);
    return c ? wrapHost(dom(), c->node()) : nullptr;
}

// --- Text, Image, Button ---
MonoString* Text_GetText(std::int64_t h) {
    auto* t = hostAs<Text>(h);
    return mstr(t ? t->text() : "");
}
void Text_SetText(std::int64_t h, MonoString* s) {
    if (auto* t = hostAs<Text>(h)) t->setText(str(s));
}
float Image_GetFill(std::int64_t h) {
    auto* i = hostAs<Image>(h);
    return i ? i->fillAmount() : 0;
}
void Image_SetFill(std::int64_t h, float f) {
    if (auto* i = hostAs<Image>(h)) i->setFillAmount(f);
}
MonoBoolean Button_GetInteractable(std::int64_t h) {
    auto* b = hostAs<Button>(h);
    return b && b->interactable();
}
void Button_SetInteractable(std::int64_t h, MonoBoolean on) {
    if (auto* b = hostAs<Button>(h)) b->setInteractable(on);
}
void Button_AddClick(std::int64_t h, MonoObject* action) {
    auto* b = hostAs<Button>(h);
    if (!b || !action) return;
    // The delegate is turned into a native callback below, which depends on a converter for its
    // type; asking now raises the error where the listener is added and not at the first click.
    if (!dom().registrations.converts("UiAction")) {
        raiseIntoScript("InvalidOperationException",
                        "no delegate converter is registered for UiAction (a parameterless UI action)");
        return;
    }
    b->addClickListener(managedAction(dom(), action));
}

// --- materials ---
MonoBoolean Material_Exists(MonoString* name) { return resources().loadMaterial(str(name)) != nullptr; }
MonoString* Graphic_GetMaterial(std::int64_t h) {
    auto* g = hostAs<Graphic>(h);
    return g && g->material() ? mstr(g->material()->name) : nullptr;
}
void Graphic_SetMaterial(std::int64_t h, MonoString* name) {
    // A null name clears the material without asking the resources.
    if (auto* g = hostAs<Graphic>(h)) g->setMaterial(name ? resources().loadMaterial(str(name)) : nullptr);
}

// --- HTTP transfers ---
std::map<std::int64_t, std::shared_ptr<HttpTransfer>>& transfers() {
    static std::map<std::int64_t, std::shared_ptr<HttpTransfer>> all;
    return all;
}
HttpTransfer* transfer(std::int64_t id) {
    auto it = transfers().find(id);
    return it == transfers().end() ? nullptr : it->second.get();
}
std::int64_t Transfer_Start(MonoString* address) {
    // Ids count up from 1 and are not handed out again, so an id kept after Transfer_Free finds
    // nothing.
    static std::int64_t next = 1;
    transfers()[next] = HttpTransfer::Get(str(address));
    return next++;
}
MonoBoolean Transfer_Done(std::int64_t id) {
    auto* t = transfer(id);
    // An unknown or freed id counts as done, so a script that waits for it in a loop comes out of
    // the loop.
    return !t || t->isDone();
}
MonoString* Transfer_Text(std::int64_t id) {
    auto* t = transfer(id);
    return mstr(t ? t->text() : "");
}
MonoArray* Transfer_Bytes(std::int64_t id) {
    auto* t = transfer(id);
    std::size_t n = t ? t->size() : 0;
    MonoArray* a = mono_array_new(mono_domain_get(), mono_get_byte_class(), n);
    // Copies by length, so zero bytes in a binary body survive, whereas Transfer_Text passes
    // through a C string and ends at the first one. An empty body skips the copy.
    if (n) std::memcpy(mono_array_addr(a, char, 0), t->text().data(), n);
    return a;
}
MonoString* Transfer_Error(std::int64_t id) {
    auto* t = transfer(id);
    return mstr(t ? t->error() : "the transfer was released");
}
// Here 0 asks for an HTTP error and another value for a network error. A freed id reports a
// network error for 1 and no HTTP error, in line with the text Transfer_Error gives for it.
MonoBoolean Transfer_Flag(std::int64_t id, int which) {
    auto* t = transfer(id);
    if (!t) return which == 1;
    return which == 0 ? t->isHttpError() : t->isNetworkError();
}
void Transfer_Free(std::int64_t id) {
    // Released before the erase, which may drop the last reference to the transfer. An unknown id
    // passes through both steps without effect.
    if (auto* t = transfer(id)) t->release();
    transfers().erase(id);
}

}  // namespace

// Stands outside the unnamed namespace so that other source files can link to it.
bool scriptTransferDone(std::int64_t id) { return Transfer_Done(id); }

namespace {

// --- sorting with script comparisons, the JSON mapper ---
void Lists_RequireConverter(MonoString* target) {
    std::string t = str(target);
    if (!dom().registrations.converts(t))
        raiseIntoScript("InvalidOperationException", "no delegate converter is registered for " + t);
}
MonoObject* Json_ToObjectOf(MonoReflectionType* type, MonoString* json) {
    // Mapping works only if the module loading has recorded this redirection. It is tested before
    // the arguments, so without it the error is the same whatever is passed.
    if (std::find(dom().registrations.redirections.begin(), dom().registrations.redirections.end(),
                  "JsonMapper.ToObject") == dom().registrations.redirections.end()) {
        raiseIntoScript("InvalidOperationException", "the JSON mapper is not redirected for script classes");
        return nullptr;
    }
    if (!type) {
        raiseIntoScript("NullReferenceException", "JsonMapper.ToObject: no type");
        return nullptr;
    }
    std::string error;
    MonoObject* obj =
        jsonToObject(dom(), mono_class_from_mono_type(mono_reflection_type_get_type(type)), str(json), error);
    // A null result is the mapper's sign of failure, with the reason in error.
    if (!obj) raiseIntoScript("InvalidOperationException", "JsonMapper.ToObject: " + error);
    return obj;
}

// --- stepwise tasks of script components ---
}  // namespace

std::map<std::int64_t, TaskHandle>& scriptTasks() {
    static std::map<std::int64_t, TaskHandle> tasks;
    return tasks;
}

bool scriptTransferDone(std::int64_t id);

// Stores the handle under a new id, from 1 upwards, which leaves 0 free as Task_Start's failure
// value. Ended tasks stay listed until the map reaches 1024 entries; running ones are not dropped,
// so the map may grow beyond that.
std::int64_t keepScriptTask(const TaskHandle& t) {
    static std::int64_t next = 1;
    auto& tasks = scriptTasks();
    if (tasks.size() >= 1024)  // forget the ones that have ended
        std::erase_if(tasks, [](const auto& entry) { return !entry.second.running(); });
    std::int64_t id = next++;
    tasks[id] = t;
    return id;
}

namespace {

// Starts a script routine as a task of the component and returns its id, or 0 with an exception
// pending. The checks come before the GC handle is made, so a refused start creates none.
std::int64_t Task_Start(std::int64_t adaptor, MonoObject* routine) {
    auto* sb = hostAs<ScriptBehaviour>(adaptor);
    if (!sb || !routine) {
        raiseIntoScript("NullReferenceException", "StartTask: no component or no routine");
        return 0;
    }
    if (!dom().registrations.hasAdaptor("StepwiseTask")) {
        raiseIntoScript("InvalidOperationException", "no cross-binding adaptor is registered for StepwiseTask");
        return 0;
    }
    TaskHandle t;
    try {
        // The GC handle keeps the managed routine from being collected while native code refers to
        // it by number; 0 means it is not pinned.
        t = sb->startTask(runScriptIterator(sb, &dom(), mono_gchandle_new(routine, 0)));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return 0;
    }
    return keepScriptTask(t);
}
void Task_Stop(std::int64_t adaptor, std::int64_t id) {
    auto* sb = hostAs<ScriptBehaviour>(adaptor);
    auto it = scriptTasks().find(id);
    // An id that was swept out or never given is ignored. The entry itself stays in the map until
    // a later sweep.
    if (sb && it != scriptTasks().end()) sb->stopTask(it->second);
}

// --- Stored preferences, templates ---
MonoBoolean Prefs_HasKey(MonoString* k) { return storedPreferences().HasKey(str(k)); }
std::int32_t Prefs_GetInt(MonoString* k, std::int32_t fallback) { return storedPreferences().GetInt(str(k), fallback); }
void Prefs_SetInt(MonoString* k, std::int32_t v) { storedPreferences().SetInt(str(k), v); }
MonoObject* Templates_Instantiate(MonoString* name, std::int64_t parent) {
    Node* p = nodeOrRaise(parent);
    if (!p) return nullptr;
    // Instantiating may throw; as in Task_Start, the exception is caught before it can reach
    // managed frames.
    try {
        return wrapHost(dom(), resources().instantiate(str(name), p));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return nullptr;
    }
}

// A borrowed pointer set by setScriptScene. While it is null, the time reads 0 and a scene search
// finds nothing.
Scene* sceneOfScripts = nullptr;
float Time_get_time_scene() { return sceneOfScripts ? static_cast<float>(sceneOfScripts->clock().time()) : 0.0f; }
MonoObject* Node_FindInScene(MonoString* name) {
    return sceneOfScripts ? wrapHost(dom(), sceneOfScripts->find(str(name))) : nullptr;
}

void add(const char* name, const void* fn) { mono_add_internal_call(name, fn); }

}  // namespace

// Sets the scene that script calls reach and the clock for script failures together. Both keep the
// bare pointer, so null has to be passed before the scene is destroyed.
void setScriptScene(Scene* scene) {
    sceneOfScripts = scene;
    if (scene)
        setScriptFailureClock([scene] { return scene->clock().time(); });
    else
        setScriptFailureClock(nullptr);
}
Scene* scriptScene() { return sceneOfScripts; }

// Binds each function to its managed method by the name Namespace.Class::Method. The cast to a
// plain pointer drops the signature, so the compiler cannot notice a mismatch: parameters and
// return type must agree with the managed declaration by hand.
void registerHostCalls() {
    add("Hollowmere.Host.Log::Info", (const void*)Log_Info);
    add("Hollowmere.Host.Log::Error", (const void*)Log_Error);
    add("Hollowmere.Host.Time::get_time", (const void*)Time_get_time_scene);
    add("Hollowmere.Host.HostObject::Alive", (const void*)HostObject_Alive);
    add("Hollowmere.Host.HostObject::DestroyHandle", (const void*)HostObject_Destroy);
    add("Hollowmere.Host.Node::GetName", (const void*)Node_GetName);
    add("Hollowmere.Host.Node::SetName", (const void*)Node_SetName);
    add("Hollowmere.Host.Node::GetActive", (const void*)Node_GetActive);
    add("Hollowmere.Host.Node::SetActiveHandle", (const void*)Node_SetActive);
    add("Hollowmere.Host.Node::FindHandle", (const void*)Node_Find);
    add("Hollowmere.Host.Node::ParentHandle", (const void*)Node_Parent);
    add("Hollowmere.Host.Node::CreateChildHandle", (const void*)Node_CreateChild);
    add("Hollowmere.Host.Node::FindInScene", (const void*)Node_FindInScene);
    add("Hollowmere.Host.Node::AddComponentGeneric", (const void*)Node_AddComponentGeneric);
    add("Hollowmere.Host.Node::GetComponentGeneric", (const void*)Node_GetComponentGeneric);
    add("Hollowmere.Host.Node::AddComponentByType", (const void*)Node_AddComponentByType);
    add("Hollowmere.Host.Node::GetComponentByType", (const void*)Node_GetComponentByType);
    add("Hollowmere.Host.Component::NodeOf", (const void*)Component_GetNode);
    add("Hollowmere.Host.Text::GetText", (const void*)Text_GetText);
    add("Hollowmere.Host.Text::SetText", (const void*)Text_SetText);
    add("Hollowmere.Host.Image::GetFill", (const void*)Image_GetFill);
    add("Hollowmere.Host.Image::SetFill", (const void*)Image_SetFill);
    add("Hollowmere.Host.Button::GetInteractable", (const void*)Button_GetInteractable);
    add("Hollowmere.Host.Button::SetInteractable", (const void*)Button_SetInteractable);
    add("Hollowmere.Host.Button::AddClick", (const void*)Button_AddClick);
    add("Hollowmere.Host.Material::Exists", (const void*)Material_Exists);
    add("Hollowmere.Host.Graphic::GetMaterial", (const void*)Graphic_GetMaterial);
    add("Hollowmere.Host.Graphic::SetMaterial", (const void*)Graphic_SetMaterial);
    add("Hollowmere.Host.HttpTransfer::Start", (const void*)Transfer_Start);
    add("Hollowmere.Host.HttpTransfer::Done", (const void*)Transfer_Done);
    add("Hollowmere.Host.HttpTransfer::Text", (const void*)Transfer_Text);
    add("Hollowmere.Host.HttpTransfer::Bytes", (const void*)Transfer_Bytes);
    add("Hollowmere.Host.HttpTransfer::Error", (const void*)Transfer_Error);
    add("Hollowmere.Host.HttpTransfer::Flag", (const void*)Transfer_Flag);
    add("Hollowmere.Host.HttpTransfer::Free", (const void*)Transfer_Free);
    add("Hollowmere.Host.Lists::RequireConverter", (const void*)Lists_RequireConverter);
    add("Hollowmere.Host.JsonMapper::ToObjectOf", (const void*)Json_ToObjectOf);
    add("Hollowmere.Host.TaskCalls::StartTask", (const void*)Task_Start);
    add("Hollowmere.Host.TaskCalls::StopTask", (const void*)Task_Stop);
    add("Hollowmere.Host.Prefs::HasKey", (const void*)Prefs_HasKey);
    add("Hollowmere.Host.Prefs::GetInt", (const void*)Prefs_GetInt);
    add("Hollowmere.Host.Prefs::SetInt", (const void*)Prefs_SetInt);
    add("Hollowmere.Host.Templates::InstantiateHandle", (const void*)Templates_Instantiate);
}

// --- the engine's component calls ---

namespace {
MonoClass* classOf(MonoReflectionType* type) {
    return type ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
}
// The image decides, so a script class called "Text" does not count as the host's Text.
bool isHostType(ScriptDomain& d, MonoClass* k) { return k && mono_class_get_image(k) == d.hostImage(); }
}  // namespace

std::set<std::string>& notAddableByScripts() {
    // A local static exists from the first call on, whatever the order in which source files are
    // initialised.
    static std::set<std::string> names;
    return names;
}

void refuseScriptAddComponent(const std::string& hostTypeName) { notAddableByScripts().insert(hostTypeName); }

std::string scriptTypeName(MonoClass* k) {
    if (!k) return "a null type";
    std::string ns = mono_class_get_namespace(k);
    std::string name = mono_class_get_name(k);
    return ns.empty() ? name : ns + "." + name;
}

// Adds a host component in three steps: the class must come from the host image and derive from
// Component, its name must be in the component registry, and it must not be refused. A refused
// name that is not registered gets the "not a host component type" error, as that test comes
// first.
MonoObject* engineAddComponent(ScriptDomain& d, Node* node, MonoReflectionType* type) {
    MonoClass* k = classOf(type);
    MonoClass* component = d.hostClass("Component");
    const ComponentRegistry::Entry* entry = nullptr;
    if (isHostType(d, k) && component && mono_class_is_subclass_of(k, component, false))
        entry = ComponentRegistry::global().find(mono_class_get_name(k));
    if (!entry) {
        raiseIntoScript("ArgumentException",
                        "AddComponent: " + scriptTypeName(k) + " is not a host component type");
        return nullptr;
    }
    if (notAddableByScripts().contains(mono_class_get_name(k))) {
        raiseIntoScript("ArgumentException", "AddComponent: " + scriptTypeName(k) + " cannot be added by script code");
        return nullptr;
    }
    auto c = entry->create();
    // Taken before the move, which empties c; the wrapper needs the pointer once the node holds
    // the component.
    Component* raw = c.get();
    node->attachComponent(std::move(c), true);
    return wrapHost(d, raw);
}

// Returns the first living match in the order of the node's components, or null without an
// exception if there is none or the type is not the host's.
MonoObject* engineGetComponent(ScriptDomain& d, Node* node, MonoReflectionType* type) {
    MonoClass* k = classOf(type);
    if (!isHostType(d, k)) return nullptr;
    std::string name = mono_class_get_name(k);
    // A host base type (Graphic, Component) finds a component of a type derived from it.
    for (auto& c : node->components()) {
        if (!c->alive()) continue;
        std::string t = typeNameOf(*c);
        // Asking for Component matches whatever comes first, even a component whose type has no
        // host class of its own.
        if (t == name || (name == "Component")) return wrapHost(d, c.get());
        MonoClass* own = d.hostClass(t.c_str());
        // Covers base types: asked for Graphic, a component whose host class derives from Graphic
        // is found although the names differ.
        if (own && mono_class_is_subclass_of(own, k, false)) return wrapHost(d, c.get());
    }
    return nullptr;
}

}  // namespace hm
