// Fuzz target: JSON text that script code hands to the JSON mapper, filling a script class with
// string, integer, float and nested object fields.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/files.h"
#include "scripthost/json_mapper.h"
#include "scripthost/script_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static hm::ScriptDomain* domain = [] {
        auto* d = new hm::ScriptDomain();
        d->LoadAssembly(hm::files::readBytes(HM_TEST_MODULES_DIR "/Sorting/Hollowmere_HotFix.dll"));
        return d;
    }();
    static MonoClass* team = [] {
        MonoAssembly* a = mono_domain_assembly_open(domain->raw(), HM_TEST_MODULES_DIR "/Sorting/Hollowmere_HotFix.dll");
        return mono_class_from_name(mono_assembly_get_image(a), "Hollowmere_HotFix.Game", "Team");
    }();
    std::string error;
    hm::jsonToObject(*domain, team, std::string(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
