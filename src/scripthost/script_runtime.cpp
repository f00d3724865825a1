#include "scripthost/script_runtime.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>
#include <mono/metadata/threads.h>

#include <cstdlib>
#include <mutex>

#include "platform/system/log.h"
#include "platform/system/install_layout.h"
#include "scripthost/host_call.h"
#include "scripthost/host_objects.h"
#include "scripthost/main_thread_end.h"
#include "scripthost/script_names.h"
#include "scripthost/module_author_checks.h"
#include "scripthost/module_code_check.h"
#include "scripthost/module_image_check.h"
#include "scripthost/verified_modules.h"
#include "scripthost/runtime_output.h"
#include "scripthost/script_behaviour.h"
#include "scripthost/script_failures.h"
#include "scripthost/unobserved_tasks.h"

namespace hm {

std::string ScriptDomain::hostApiPath = installLayout().lib("Hollowmere.Host.dll");

namespace {
MonoDomain* rootDomain = nullptr;
// A thread of the runtime's own (a pool worker, the finalizer) that ends in a failure leaves the
// domain waiting for it: unloading would wait for ever, so that domain is left loaded.
std::atomic<bool> runtimeThreadLost{false};

void endFailedScriptThread(MonoObject* exception) {
    // The main thread runs the frames; ended, it would leave a process that never exits.
    if (onScriptMainThread())
        endClientForLostMainThread(exception ? qualifiedClassName(mono_object_get_class(exception)) : "an exception");
    MonoThread* self = mono_thread_current();
    char* name = self ? mono_thread_get_name_utf8(self) : nullptr;
    const std::string thread = name ? name : "";
    if (thread.find("Thread Pool") != std::string::npos || thread == "Finalizer") runtimeThreadLost.store(true);
    mono_free(name);
    mono_thread_exit();
}
std::uint64_t domainCounter = 0;

// An exception left unhandled on a thread of the module, a pool item or a finalizer, reported
// through the host API of the domain it happened in (the script failure log counts repeats).
void reportUnhandledFailure(MonoObject* exception) {
    MonoDomain* domain = mono_domain_get();
    MonoAssembly* host = domain ? mono_domain_assembly_open(domain, ScriptDomain::hostApiPath.c_str()) : nullptr;
    MonoClass* failures =
        host ? mono_class_from_name(mono_assembly_get_image(host), "Hollowmere.Host", "UnhandledFailures") : nullptr;
    MonoMethod* report = failures ? mono_class_get_method_from_name(failures, "ReportUnhandled", 1) : nullptr;
    MonoObject* failure = nullptr;
    if (report) {
        void* args[] = {exception};
        mono_runtime_invoke(report, nullptr, args, &failure);
        if (!failure) return;
    }
    reportScriptFailure("an unknown method (on a script thread)",
                        exception ? ScriptDomain::describe(exception) : std::string("null"));
}
}  // namespace

void startScriptRuntime() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Preemptive suspension: the cooperative default aborts in delegate calls and unloads.
        setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
        setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
        // The script heap's cap. The concurrent collector asserts when the cap is reached, so a
        // capped heap is collected by the plain one; the heap guard interrupts a call before that.
        if (scriptLimits().heapLimitMiB > 0) {
            std::string params = std::getenv("MONO_GC_PARAMS") ? std::getenv("MONO_GC_PARAMS") : "";
            if (params.find("max-heap-size") == std::string::npos) {
                if (!params.empty()) params += ",";
                params += "max-heap-size=" + std::to_string(scriptLimits().heapLimitMiB) + "m";
                if (params.find("major=") == std::string::npos) params += ",major=marksweep";
                setenv("MONO_GC_PARAMS", params.c_str(), 1);
            }
        }
        routeRuntimeOutputToLog();
        // The runtime reports the handlers an exception enters, from the start on: the main
        // thread's guard ends an interruption of a direct call in the thunk's own handler.
        mono_profiler_enable_clauses();
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);
        mono_config_parse(nullptr);
        rootDomain = mono_jit_init_version("hollowmere", "v4.0.30319");
        routeRuntimeOutputToLog();  // the start sets the runtime's own handlers again
        // An exception left unhandled on a thread of the module, a pool item or a finalizer is
        // reported; the runtime would end the process after it, so only that thread ends.
        mono_install_unhandled_exception_hook(
            [](MonoObject* e, void*) {
                reportUnhandledFailure(e);
                endFailedScriptThread(e);
            },
            nullptr);
        markScriptMainThread();
        guardScriptMainThreadEnd();
        startScriptWatchdog();
        runHostCallInstaller();
    });
}

ScriptDomain::ScriptDomain() {
    startScriptRuntime();
    generation_ = ++domainCounter;
    std::string name = "hollowmere-" + std::to_string(generation_);
    domain_ = mono_domain_create_appdomain(const_cast<char*>(name.c_str()), nullptr);
    if (!domain_) throw ScriptError("cannot create a script runtime domain");
    mono_domain_set(domain_, false);
    MonoAssembly* host = mono_domain_assembly_open(domain_, hostApiPath.c_str());
    if (!host) throw ScriptError("cannot load the host API assembly " + hostApiPath);
    hostImage_ = mono_assembly_get_image(host);
    current_ = this;
    liveGeneration_.store(generation_, std::memory_order_release);
}

ScriptDomain::~ScriptDomain() {
    // The module's components and their tasks end first, while their code is still there: their
    // OnDestroy and the finally blocks of their iterators run now, not into unloaded code later.
    if (live(generation_)) retireScriptComponents(generation_);
    forgetUnobservedTasksWatch(generation_);
    if (current_ == this) {
        current_ = nullptr;
        liveGeneration_.store(0, std::memory_order_release);
    }
    forgetHostObjects();
    mono_domain_set(rootDomain, false);
    if (domain_ && runtimeThreadLost.load()) {
        Log::error("script runtime: the script domain stays loaded: a pool item or finalizer of its code ended in a failure");
        return;
    }
    if (domain_) mono_domain_unload(domain_);
}

MonoClass* ScriptDomain::hostClass(const char* name) const {
    return mono_class_from_name(hostImage_, "Hollowmere.Host", name);
}

void ScriptDomain::LoadAssembly(const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>* symbols,
                                const std::string& name) {
    if (image.empty()) throw ScriptError("the module image is empty");
    // Both checks read every method; an image that passed them at an earlier start of this build
    // is not read again.
    const VerifiedModules::Memo memo = VerifiedModules::lookUp(image);
    if (!memo.imageChecked)
        if (std::string fault = moduleImageFault(image); !fault.empty())
            throw ScriptError("the module image is damaged: " + name + ": " + fault);
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    MonoImage* img = mono_image_open_from_data_with_name(
        reinterpret_cast<char*>(const_cast<std::uint8_t*>(image.data())), static_cast<uint32_t>(image.size()),
        /*need_copy=*/1, &status, /*refonly=*/0, "Hollowmere_HotFix.dll");
    if (!img || status != MONO_IMAGE_OK)
        throw ScriptError(std::string("the module is not a loadable assembly: ") + mono_image_strerror(status));
    if (symbols && !symbols->empty())
        mono_debug_open_image_from_memory(img, symbols->data(), static_cast<int>(symbols->size()));
    MonoAssembly* assembly = mono_assembly_load_from_full(img, "Hollowmere_HotFix.dll", &status, 0);
    mono_image_close(img);
    if (!assembly || status != MONO_IMAGE_OK)
        throw ScriptError(std::string("the module cannot be loaded: ") + mono_image_strerror(status));
    if (memo.verified) {
        Log::info("script runtime: the module image passed the verifier at an earlier start");
    } else {
        if (std::string fault = moduleCodeFault(mono_assembly_get_image(assembly)); !fault.empty())
            throw ScriptError("the module image is damaged: " + name + ": " + fault);
        VerifiedModules::remember(memo.key);
    }
    module_ = assembly;
    moduleImage_ = mono_assembly_get_image(assembly);
    warnModuleAuthorTraps(moduleImage_, hostClass("Behaviour"));
}

std::string ScriptDomain::describe(MonoObject* exception) {
    MonoObject* inner = nullptr;
    MonoString* text = mono_object_to_string(exception, &inner);
    if (!text || inner) return "a managed exception that cannot be described";
    char* utf8 = mono_string_to_utf8(text);
    std::string out = utf8 ? utf8 : "";
    mono_free(utf8);
    return out;
}

bool ScriptDomain::Invoke(const std::string& typeFullName, const std::string& methodName,
                          const std::vector<MonoObject*>& args) {
    if (!moduleImage_) return false;
    auto dot = typeFullName.rfind('.');
    std::string ns = dot == std::string::npos ? "" : typeFullName.substr(0, dot);
    std::string name = dot == std::string::npos ? typeFullName : typeFullName.substr(dot + 1);
    MonoClass* klass = mono_class_from_name(moduleImage_, ns.c_str(), name.c_str());
    if (!klass) return false;
    MonoMethod* method = mono_class_get_method_from_name(klass, methodName.c_str(), static_cast<int>(args.size()));
    if (!method) return false;
    if (!(mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC))
        throw ScriptError("System.InvalidOperationException: " + typeFullName + "." + methodName +
                          " is not static: the host calls it with no instance");
    MonoMethodSignature* sig = mono_method_signature(method);
    void* iter = nullptr;
    std::size_t i = 0;
    std::vector<void*> params;
    while (MonoType* t = mono_signature_get_params(sig, &iter)) {
        MonoClass* want = mono_class_from_mono_type(t);
        MonoObject* arg = i < args.size() ? args[i] : nullptr;
        if (arg && (mono_class_is_valuetype(want) || !mono_class_is_assignable_from(want, mono_object_get_class(arg))))
            throw ScriptError("System.ArgumentException: " + typeFullName + "." + methodName + " takes " +
                              mono_class_get_name(want) + ", not " + mono_class_get_name(mono_object_get_class(arg)));
        params.push_back(arg);
        ++i;
    }
    MonoObject* exception = nullptr;
    {
        ScriptCallScope inScript(internScriptName(typeFullName), internScriptName(methodName));
        mono_runtime_invoke(method, nullptr, params.empty() ? nullptr : params.data(), &exception);
    }
    if (exception) {
        afterFailedScriptCall();
        throw ScriptError(describe(exception));
    }
    return true;
}

}  // namespace hm
