// The floor of a desktop start: a program that does only what any embedding of the script runtime
// must do before a module's code runs: start the runtime, create a domain, load the module image
// from memory and call a static method. The boot benchmark times the client's start against it.
// With --debug and --host-api it also does what this client's embedding adds on top: the debug
// information that gives script errors their file and line, and the host API's own assembly.
// Its line is flushed as it is written (the output is a pipe), so a reader sees it at the moment
// the client's InitGame line would be seen, not when the runtime's clean-up at exit flushes it;
// with --hold it then waits to be killed, as the client runs on after its line, so the CPU time
// and memory read at the line are the floor's own, without the clean-up.
//   mono_floor [--debug] [--hold] [--host-api <Hollowmere.Host.dll>] <module.dll>
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/object.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    bool debug = false, hold = false;
    std::string hostApi, modulePath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--debug") == 0) debug = true;
        else if (std::strcmp(argv[i], "--hold") == 0) hold = true;
        else if (std::strcmp(argv[i], "--host-api") == 0 && i + 1 < argc) hostApi = argv[++i];
        else modulePath = argv[i];
    }
    if (modulePath.empty()) {
        std::fprintf(stderr, "usage: %s [--debug] [--hold] [--host-api <dll>] <module.dll>\n", argv[0]);
        return 2;
    }
    std::ifstream in(modulePath, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.empty()) return 1;
    if (debug) mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    mono_config_parse(nullptr);
    MonoDomain* root = mono_jit_init_version("floor", "v4.0.30319");
    MonoDomain* domain = mono_domain_create_appdomain(const_cast<char*>("module"), nullptr);
    mono_domain_set(domain, 0);
    if (!hostApi.empty() && !mono_domain_assembly_open(domain, hostApi.c_str())) return 1;
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    MonoImage* img = mono_image_open_from_data_with_name(image.data(), static_cast<uint32_t>(image.size()), 1, &status, 0,
                                                         "Hollowmere_HotFix.dll");
    MonoAssembly* assembly = img ? mono_assembly_load_from_full(img, "Hollowmere_HotFix.dll", &status, 0) : nullptr;
    if (!assembly) return 1;
    // A static call into the runtime's own library: the module's entry needs the host.
    MonoMethodDesc* desc = mono_method_desc_new("System.Environment:get_ProcessorCount()", true);
    MonoMethod* method = mono_method_desc_search_in_image(desc, mono_get_corlib());
    mono_method_desc_free(desc);
    if (!method) return 1;
    MonoObject* exc = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exc);
    if (exc || !result) return 1;
    std::printf("floor: module loaded, static call gave %d\n", *static_cast<int*>(mono_object_unbox(result)));
    std::fflush(stdout);
    if (hold)
        for (;;) pause();
    mono_domain_set(root, 0);
    mono_jit_cleanup(root);
    return 0;
}
