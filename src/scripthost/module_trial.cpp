/*
 * Tries a module image in a temporary domain and returns the first reason it fails, or an empty
 * string. moduleTrialFault checks the image's structure before the runtime sees any of its bytes,
 * then makes the new domain current, lets faultInDomain load and verify the image there, and
 * restores the previous domain before unloading. What VerifiedModules remembers of an image lets
 * either check be skipped.
 */
#include "scripthost/module_trial.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>

#include "scripthost/module_code_check.h"
#include "scripthost/module_image_check.h"
#include "scripthost/script_runtime.h"
#include "scripthost/verified_modules.h"

namespace hm {

namespace {

// The runtime keeps loaded images by name and hands back the one it has for a name it knows: the
// trial image must not be named as the running module's is, or the trial would check that one.
std::string trialImageName() {
    static std::uint64_t trials = 0;
    // The first call gives a name ending in trial-1.dll, the next trial-2.dll, so a trial does not
    // get an earlier trial's image back either.
    return "Hollowmere_HotFix.trial-" + std::to_string(++trials) + ".dll";
}

std::string faultInDomain(MonoDomain* domain, const std::vector<std::uint8_t>& image, const VerifiedModules::Memo& memo,
                          const std::string& entryType, const std::string& methodName) {
    if (!mono_domain_assembly_open(domain, ScriptDomain::hostApiPath.c_str()))
        return "cannot load the host API assembly " + ScriptDomain::hostApiPath;
    const std::string name = trialImageName();
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    // With need_copy set the runtime works on its own copy, so the const_cast does not open the
    // caller's bytes to change.
    MonoImage* img = mono_image_open_from_data_with_name(
        reinterpret_cast<char*>(const_cast<std::uint8_t*>(image.data())), static_cast<uint32_t>(image.size()),
        /*need_copy=*/1, &status, /*refonly=*/0, name.c_str());
    if (!img || status != MONO_IMAGE_OK)
        return std::string("the module is not a loadable assembly: ") + mono_image_strerror(status);
    MonoAssembly* assembly = mono_assembly_load_from_full(img, name.c_str(), &status, 0);
    // Gives up the reference that the open returned; a loaded assembly holds its own, and the
    // image is fetched from it below.
    mono_image_close(img);
    if (!assembly || status != MONO_IMAGE_OK)
        return std::string("the module cannot be loaded: ") + mono_image_strerror(status);
    MonoImage* loaded = mono_assembly_get_image(assembly);
    if (!memo.verified) {
        if (std::string fault = moduleCodeFault(loaded); !fault.empty()) return "the module image is damaged: " + fault;
        // Remembered before the entry method is looked up, so an image refused for its entry
        // method still counts as verified.
        VerifiedModules::remember(memo.key);
    }
    // "A.B.Entry" gives the namespace "A.B" and the type "Entry"; a name without a dot gets an
    // empty namespace.
    auto dot = entryType.rfind('.');
    const std::string ns = dot == std::string::npos ? "" : entryType.substr(0, dot);
    const std::string type = dot == std::string::npos ? entryType : entryType.substr(dot + 1);
    MonoClass* klass = mono_class_from_name(loaded, ns.c_str(), type.c_str());
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName.c_str(), 1) : nullptr;
    if (!method) return "the module has no " + entryType + "." + methodName + " taking one argument";
    if (!(mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC))
        return entryType + "." + methodName + " is not static: the host calls it with no instance";
    return {};
}

}  // namespace

std::string moduleTrialFault(const std::vector<std::uint8_t>& image, const std::string& entryType,
                             const std::string& method) {
    if (image.empty()) return "the module image is empty";
    // The memo's entry is the load's: an image tried here is not checked again when it is loaded.
    const VerifiedModules::Memo memo = VerifiedModules::lookUp(image);
    if (!memo.imageChecked)
        if (std::string fault = moduleImageFault(image); !fault.empty()) return "the module image is damaged: " + fault;
    startScriptRuntime();
    MonoDomain* back = mono_domain_get();
    MonoDomain* trial = mono_domain_create_appdomain(const_cast<char*>("hollowmere-trial"), nullptr);
    if (!trial) return "cannot create a script runtime domain";
    mono_domain_set(trial, false);
    std::string fault = faultInDomain(trial, image, memo, entryType, method);
    // The thread has to leave the trial domain before that is unloaded. Every return of
    // faultInDomain comes through here, so a failed trial is unloaded too.
    mono_domain_set(back, false);
    mono_domain_unload(trial);
    return fault;
}

}  // namespace hm
