// Script components against the floor, in one run: 10,000 script components on one scene and
// one frame of the frame loop, against calling the same managed per-frame method of the same
// 10,000 objects through its unmanaged thunk in a plain loop. Reports the cost per call of both
// and the ratio (goal: within 1.3 times the floor). Medians of 51 side-by-side frames, with the
// lowest and the highest.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "spread.h"
#include "platform/frame/frame_loop.h"
#include "scripthost/script_behaviour.h"
#include "scripthost/script_runtime.h"

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr int kComponents = 10'000;
    constexpr int kRounds = 51;
    hm::Scene scene;
    hm::FrameLoop loop(scene);
    hm::ScriptDomain domain;
    MonoImage* image = mono_assembly_get_image(
        mono_domain_assembly_open(domain.raw(), HM_BENCH_MODULE));
    MonoClass* spinner = mono_class_from_name(image, "Bench", "Spinner");
    MonoMethod* onFrame = mono_class_get_method_from_name(spinner, "OnFrame", 0);
    auto thunk = reinterpret_cast<hm::ScriptBehaviour::Thunk>(mono_method_get_unmanaged_thunk(onFrame));

    std::vector<std::uint32_t> handles;
    hm::Node* parent = nullptr;
    for (int i = 0; i < kComponents; ++i) {
        if (i % 100 == 0) parent = scene.createNode("group");
        MonoObject* obj = mono_object_new(domain.raw(), spinner);
        handles.push_back(mono_gchandle_new(obj, 0));
        parent->createChild("n")->addComponent<hm::ScriptBehaviour>()->attach(domain, obj);
    }
    loop.tick(1.0 / 60);  // first runs

    std::vector<double> ours, floor, ratio;
    for (int r = 0; r < kRounds; ++r) {
        auto a = Clock::now();
        loop.tick(1.0 / 60);
        auto b = Clock::now();
        for (auto h : handles) {
            MonoObject* exception = nullptr;
            thunk(mono_gchandle_get_target(h), &exception);
        }
        auto c = Clock::now();
        double o = std::chrono::duration<double, std::nano>(b - a).count() / kComponents;
        double f = std::chrono::duration<double, std::nano>(c - b).count() / kComponents;
        ours.push_back(o);
        floor.push_back(f);
        ratio.push_back(o / f);
    }
    // Both loops called every object each round (and the loop once more before): the floor
    // is over the same calls.
    MonoClassField* framesField = mono_class_get_field_from_name(spinner, "frames");
    for (auto h : {handles.front(), handles.back()}) {
        int frames = 0;
        mono_field_get_value(mono_gchandle_get_target(h), framesField, &frames);
        if (frames != 1 + 2 * kRounds) {
            std::fprintf(stderr, "a script component ran %d frames, not %d\n", frames, 1 + 2 * kRounds);
            return 1;
        }
    }
    const hm::bench::Spread o = hm::bench::spread(ours), f = hm::bench::spread(floor), r = hm::bench::spread(ratio);
    std::printf("10,000 script components, one frame, 51 rounds, median [min-max]:\n"
                "  per-frame call of a script component  %.1f [%.1f-%.1f] ns\n"
                "  floor (unmanaged thunk loop)          %.1f [%.1f-%.1f] ns\n"
                "  ratio                                 %.2f [%.2f-%.2f] x %s\n",
                o.median, o.low, o.high, f.median, f.low, f.high, r.median, r.low, r.high,
                r.median <= 1.3 ? "(goal <= 1.3 met)" : "(above the 1.3 goal)");
    for (auto h : handles) mono_gchandle_free(h);
    return 0;
}
