// The hollowmere executable: reads the command line, builds the scene and runs the frame loop.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "platform/frame/frame_loop.h"
#include "platform/system/log.h"

int main(int argc, char** argv) {
    CLI::App app{"Hollowmere: the native host of the game client"};
    std::uint64_t frames = 5;
    double fps = 30;
    app.add_option("--frames", frames, "frames to run before quitting (0: until closed)");
    app.add_option("--fps", fps, "frames per second")->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);

    hm::Log::addSink(std::make_shared<hm::ConsoleLogSink>());
    hm::Scene scene;
    hm::FrameLoop loop(scene);
    std::uint64_t ran = loop.runRealTime(fps, frames);
    loop.shutdown();
    hm::Log::info("hollowmere: ran " + std::to_string(ran) + " frames of an empty scene in " +
                  std::to_string(scene.clock().time()) + " s");
    return 0;
}
