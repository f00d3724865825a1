// Runs the client's desktop start with damaged copies of a module image, one after another, and
// prints one line per image: "<index> refused|ran|failed". A copy is the image with 1 to 8 of
// its bytes set to random values, made from the index alone, so a run can be resumed at any
// index. The corruption test runs this in a child process so that an abort is seen.
// HM_PROBE_LOG=1 writes the log to the console as it goes; HM_PROBE_RAW=1 runs the image as it is
// (for a copy cut down by hand to the bytes that matter).
//   module_probe <image> <first index> <count>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "scripthost/desktop_start.h"
#include "scripthost/module_corruption.h"

using namespace hm;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: module_probe <image> <first index> <count>\n");
        return 2;
    }
    const auto image = files::readBytes(argv[1]);
    if (std::getenv("HM_PROBE_LOG")) Log::addSink(std::make_shared<ConsoleLogSink>());
    const long first = std::atol(argv[2]), count = std::atol(argv[3]);
    for (long i = first; i < first + count; ++i) {
        auto damaged = std::getenv("HM_PROBE_RAW") ? image : test::corruptedImage(image, static_cast<std::uint64_t>(i));
        if (std::getenv("HM_PROBE_LOG")) std::fprintf(stderr, "start %ld\n", i);
        test::Desktop d("", PlatformKind::WindowsPlayer, [&](test::Desktop& desk) {
            std::string folder = desk.layout / "My Hollowmere_HotFix/Hollowmere_HotFix";
            files::writeAtomic(folder + "/Hollowmere_HotFix.dll", damaged);
        });
        const char* outcome = "failed";
        // The symbol file is fetched right after the module (and is missing here); the load
        // follows in the same frame, and the module gets 40 frames after it.
        d.run([&] { return d.logged("Hollowmere_HotFix.pdb"); }, 10);
        d.client->world->frames(40);
        if (d.logged("the module image is damaged"))
            outcome = "refused";
        else if (d.logged("GameScreen: 30 frames"))
            outcome = "ran";
        std::printf("%ld %s\n", i, outcome);
        std::fflush(stdout);
    }
    return 0;
}
