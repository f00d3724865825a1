// Loading the script module and handing control to it: a fresh script runtime domain, the
// module image (and on the desktop its symbols) read whole into memory, the registrations, the
// redirection of the generic component calls, and the call of the entry type's InitGame with the
// UI root "Canvas". On phones the server's notice can stop the load. On the desktop a live reload
// replaces the running module with a newer build of it, on the canvas as the start scene had it.
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "formats/notice_switch.h"
#include "launcher/app_start.h"
#include "launcher/launch_events.h"
#include "launcher/util.h"
#include "platform/resources/resource_bundle.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene.h"
#include "platform/system/device.h"
#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/transfer/http_transfer.h"
#include "scripthost/component_calls.h"
#include "scripthost/host_objects.h"
#include "scripthost/main_thread_context.h"
#include "scripthost/raise_into_script.h"
#include "scripthost/script_behaviour.h"
#include "scripthost/script_failures.h"
#include "scripthost/script_runtime.h"
#include "scripthost/script_scene.h"
#include "ui/panels/prompt_ui.h"

namespace hm {

namespace {

MonoClass* classOf(MonoReflectionType* type) {
    return type ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
}

bool isHostType(ScriptDomain& d, MonoClass* k) { return k && mono_class_get_image(k) == d.hostImage(); }

// A class of the loaded module that can carry a script component: a concrete class deriving
// from the behaviour base. Anything else (a string, an array, a delegate, an abstract class, a
// class of another assembly) would give an object the adaptor cannot run.
bool isScriptComponentClass(ScriptDomain& domain, MonoClass* k) {
    MonoClass* base = domain.hostClass("Behaviour");
    if (!base || !domain.moduleImage() || mono_class_get_image(k) != domain.moduleImage()) return false;
    if (mono_class_get_flags(k) & MONO_TYPE_ATTR_ABSTRACT) return false;
    return mono_class_is_subclass_of(k, base, false);
}

// The generic AddComponent of script code: host types as the engine does it, script types as a
// script object (created without running its constructor) on a behaviour adaptor, whose
// creation method runs before the call returns.
MonoObject* AddComponent(ScriptDomain& domain, Node* node, MonoReflectionType* type) {
    MonoClass* k = classOf(type);
    if (!k) return nullptr;
    if (isHostType(domain, k)) return engineAddComponent(domain, node, type);
    if (!isScriptComponentClass(domain, k)) {
        raiseIntoScript("ArgumentException", "AddComponent: " + scriptTypeName(k) +
                                                 " is neither a host component type nor a script component class of the module");
        return nullptr;
    }
    if (!domain.registrations.hasAdaptor("Behaviour")) {
        raiseIntoScript("InvalidOperationException", "no cross-binding adaptor is registered for Behaviour");
        return nullptr;
    }
    // A class whose layout the runtime cannot make (a damaged module, say) yields no object.
    MonoObject* obj = mono_object_new(domain.raw(), k);
    if (!obj) {
        raiseIntoScript("InvalidOperationException", "AddComponent: the runtime cannot create " + scriptTypeName(k));
        return nullptr;
    }
    auto* adaptor = node->addComponent<ScriptBehaviour>();  // its creation call finds no object yet
    adaptor->attach(domain, obj);
    std::int64_t handle = hostHandleOf(adaptor);
    mono_field_set_value(obj, mono_class_get_field_from_name(domain.hostClass("Behaviour"), "adaptor"), &handle);
    try {
        adaptor->forwardCreate();
    } catch (const ScriptError& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return nullptr;
    }
    return obj;
}

// The generic GetComponent: host types as the engine does it; script types: the script object
// of the first adaptor whose object is exactly of that type.
MonoObject* GetComponent(ScriptDomain& domain, Node* node, MonoReflectionType* type) {
    MonoClass* k = classOf(type);
    if (!k) return nullptr;
    if (isHostType(domain, k)) return engineGetComponent(domain, node, type);
    for (auto* adaptor : node->getComponents<ScriptBehaviour>())
        if (MonoObject* obj = adaptor->scriptObject(); obj && mono_object_get_class(obj) == k) return obj;
    return nullptr;
}

// The generic forms of a component call on the host's scene node class: no parameters.
bool hasGenericForm(ScriptDomain& domain, const char* name) {
    MonoClass* node = domain.hostClass("Node");
    void* iter = nullptr;
    while (MonoMethod* m = mono_class_get_methods(node, &iter))
        if (std::string(mono_method_get_name(m)) == name && mono_signature_get_param_count(mono_method_signature(m)) == 0)
            return true;
    return false;
}

}  // namespace

std::string AppStart::desktopModuleFolder(std::string applicationData) {
    const std::string from = "Assets", to = "Hollowmere_HotFix";
    for (std::size_t pos = 0; (pos = applicationData.find(from, pos)) != std::string::npos; pos += to.size())
        applicationData.replace(pos, from.size(), to);
    return applicationData;
}

Task AppStart::LoadHotFixAssembly() {
    LaunchEvents::emit(LaunchEvent::Kind::ModuleLoading);
    Log::info("launcher: LoadHotFixAssembly");
    // The launcher's last panel goes before the module takes the screen.
    if (Node* old = infoObj.get()) old->destroy();
    infoObj.reset();
    // Phones show the installed version in the module.
    if (device().isPhone()) {
        try {
            Ver = files::readText(Util::DataPath() + "GameVersion.txt");
        } catch (const std::exception& e) {
            Log::error(std::string("launcher: no local version: ") + e.what());
        }
    }
    // The indicator shows while the module loads.
    showWaitIndicator(gameDesc[0]);
    // A module is never unloaded under its own running code: a load started from inside a
    // script call waits for the frame after it. Unloading ends the old module's components and
    // tasks first (ScriptDomain).
    while (ScriptCallScope::active()) co_await nextFrame();
    appdomain.reset();
    forgetScriptFailures();
    appdomain = std::make_shared<ScriptDomain>();
    // The module image: on phones after the notice switch, from the data folder.
    if (device().isPhone()) {
        const std::string noticePath = purl + "/OpenServiceNotice.txt";
        auto notice = HttpTransfer::Get(noticePath);
        co_await *notice;
        if (!notice->error().empty()) {
            Log::info("n_www.error = " + notice->error() + " openNoticPath = " + noticePath);
            setIndicatorText(notice->error());
            co_return;
        }
        if (!noticeIsOff(notice->text())) {
            if (auto* prompt = createPrompt()) prompt->OpenServiceNoticeUI(gameDesc[16], notice->text());
            co_return;
        }
        notice->release();
        auto module = HttpTransfer::Get("file://" + Util::DllDataPath() + "Hollowmere_HotFix.bytes");
        Log::info("路径：file://" + Util::DllDataPath());
        while (!module->isDone()) co_await nextFrame();
        if (!module->error().empty()) Log::error(module->error());
        fs = std::make_shared<MemoryStream>(module->bytes());
        module->release();
        appdomain->LoadAssembly(fs->bytes(), nullptr, Util::DllDataPath() + "Hollowmere_HotFix.bytes");  // a failure ends the task here
    } else if (device().platform == PlatformKind::WindowsEditor || device().platform == PlatformKind::WindowsPlayer) {
        const std::string folder = desktopModuleFolder(device().applicationData);
        std::vector<std::uint8_t> dllBytes, pdbBytes;
        if (loading_) {
            // A live reload loads the image it tried, not whatever the folder holds by now.
            dllBytes = std::move(loading_->image);
            pdbBytes = std::move(loading_->symbols);
            loading_.reset();
        } else {
            // Local files are read when their transfer is created: a transfer that is already
            // done costs no frame, so a local module reaches InitGame in the frame the launcher
            // starts.
            auto dll = HttpTransfer::Get(folder + "/Hollowmere_HotFix.dll");
            if (!dll->isDone()) co_await *dll;
            while (!dll->isDone()) co_await nextFrame();
            if (dll->isHttpError() || dll->isNetworkError()) Log::error(dll->error());
            dllBytes = dll->bytes();
            dll->release();
            auto pdb = HttpTransfer::Get(folder + "/Hollowmere_HotFix.pdb");
            if (!pdb->isDone()) co_await *pdb;
            while (!pdb->isDone()) co_await nextFrame();
            if (pdb->isHttpError() || pdb->isNetworkError()) Log::error(pdb->error());
            pdbBytes = pdb->bytes();
            pdb->release();
        }
        fs = std::make_shared<MemoryStream>(std::move(dllBytes));
        p = std::make_shared<MemoryStream>(std::move(pdbBytes));
        appdomain->LoadAssembly(fs->bytes(), &p->bytes(), folder + "/Hollowmere_HotFix.dll");
    } else {
        co_return;  // no module on this platform
    }
    // Registrations, redirections and bindings, then the module's entry.
    InitializeScriptRuntime();
    OnHotFixLoaded();
}

void AppStart::ReloadHotFix(std::vector<std::uint8_t> image, std::vector<std::uint8_t> symbols) {
    replacement_ = std::make_unique<ModuleFiles>(ModuleFiles{std::move(image), std::move(symbols)});
    if (replacing_.running()) return;  // it loads the newest image when it comes to the load
    replacing_ = startTask(ReplaceHotFix());
}

Task AppStart::ReplaceHotFix() {
    while (replacement_) {
        // Never under the old module's own running code (see LoadHotFixAssembly).
        while (ScriptCallScope::active()) co_await nextFrame();
        // The old module ends first, while what it made is still there for its OnDestroy: its
        // components and their tasks and repetitions, then its domain with every callback,
        // continuation and pending answer that belongs to it.
        appdomain.reset();
        forgetScriptFailures();
        // Then what it made: the nodes and components the start scene did not have, and the
        // resource bundles it loaded (only script code loads them), which the new module loads
        // again.
        const std::size_t cleared = leftovers_.clear(*scene());
        ResourceBundle::unloadAll();
        Log::info("launcher: the module is replaced: " + std::to_string(cleared) +
                  " of its nodes and components cleared from the scene");
        // InitGame runs on the canvas as the start scene had it, after the destruction.
        co_await nextFrame();
        loading_ = std::move(replacement_);  // one asked for from now on waits for the next turn
        TaskHandle load = startTask(LoadHotFixAssembly());
        co_await load;
        loading_.reset();  // taken, unless the load ended before it came to the image
    }
}

void AppStart::SetupCLRRedirection() {
    // One of each belongs to the start scene; a second launcher would boot again inside the
    // script call that made it.
    for (const char* only : {"AppStart", "Network", "ResManage", "myChannelSDK"}) refuseScriptAddComponent(only);
    if (appdomain && hasGenericForm(*appdomain, "AddComponent")) addComponentRedirect = &AddComponent;
}

void AppStart::SetupCLRRedirection2() {
    if (appdomain && hasGenericForm(*appdomain, "GetComponent")) getComponentRedirect = &GetComponent;
}

void AppStart::OnHotFixLoaded() {
    // What is in the scene before the first module's first code is the start scene's own; a
    // live reload clears everything else.
    leftovers_.recordStartScene(*scene());
    // The generic component calls of script code reach script components.
    SetupCLRRedirection();
    SetupCLRRedirection2();
    // The host calls answer for this scene.
    setScriptScene(scene());
    // An await that the module starts on the main thread resumes there, between frames.
    installMainThreadContext(*appdomain, *node());
    // The module takes over the UI root.
    Node* canvas = scene()->find("Canvas");
    MonoObject* arg = wrapHost(*appdomain, canvas);
    if (appdomain->Invoke(kEntryType, "InitGame", {arg}))
        LaunchEvents::emit(LaunchEvent::Kind::ModuleRunning);
    else
        Log::error("launcher: the module has no " + (kEntryType + std::string(".InitGame taking one argument")));
}

}  // namespace hm
