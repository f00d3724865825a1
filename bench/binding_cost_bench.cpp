// The cost of a bound host property against plain managed code, in one run: a script loop of
// 1,000,000 gets and sets of a scene node's local position (two internal calls per turn)
// against the same loop over a managed field of the same struct type (the floor). Reports the
// nanoseconds per turn of both and the ratio; medians of 15 side-by-side runs, with the range.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bindings/call_bindings.h"
#include "platform/scene/scene.h"
#include "scripthost/script_scene.h"
#include "scripthost/host_objects.h"
#include "scripthost/script_runtime.h"

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr int kTurns = 1'000'000;
    hm::Scene scene;
    hm::ScriptDomain domain;
    hm::installCallBindings();
    hm::setScriptScene(&scene);
    MonoImage* image = mono_assembly_get_image(mono_domain_assembly_open(domain.raw(), HM_BENCH_BINDING_MODULE));
    MonoClass* bench = mono_class_from_name(image, "Bench", "BindingCost");
    MonoClass* holderClass = mono_class_from_name(image, "Bench", "Holder");
    MonoMethod* bound = mono_class_get_method_from_name(bench, "Bound", 2);
    MonoMethod* plain = mono_class_get_method_from_name(bench, "Plain", 2);
    MonoObject* node = hm::wrapHost(domain, scene.createNode("n"));
    MonoObject* holder = mono_object_new(domain.raw(), holderClass);
    std::uint32_t keep[] = {mono_gchandle_new(node, 0), mono_gchandle_new(holder, 0)};

    int turns = kTurns;
    auto run = [&](MonoMethod* m, MonoObject* target) {
        void* args[] = {target, &turns};
        MonoObject* exception = nullptr;
        auto a = Clock::now();
        mono_runtime_invoke(m, nullptr, args, &exception);
        auto b = Clock::now();
        if (exception) {
            std::fprintf(stderr, "%s\n", hm::ScriptDomain::describe(exception).c_str());
            std::exit(1);
        }
        return std::chrono::duration<double, std::nano>(b - a).count() / kTurns;
    };
    run(bound, node);  // compiled and warm
    run(plain, holder);
    std::vector<double> b, p, r;
    for (int i = 0; i < 15; ++i) {
        b.push_back(run(bound, node));
        p.push_back(run(plain, holder));
        r.push_back(b.back() / p.back());
    }
    auto stats = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::array<double, 3>{v.front(), v[v.size() / 2], v.back()};
    };
    auto sb = stats(b), sp = stats(p), sr = stats(r);
    std::printf("bound node position get+set: %.2f ns per turn (%.2f..%.2f)\n", sb[1], sb[0], sb[2]);
    std::printf("plain managed field get+set: %.2f ns per turn (%.2f..%.2f)\n", sp[1], sp[0], sp[2]);
    std::printf("ratio bound/plain: %.1f (%.1f..%.1f) over %d turns, median of 15 runs\n", sr[1], sr[0], sr[2], kTurns);
    for (auto h : keep) mono_gchandle_free(h);
    return 0;
}
