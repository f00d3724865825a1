// The desktop start against the floor of any embedding of the script runtime (mono_floor: the
// runtime, a domain, the same module image loaded from memory, one static call). Each run spawns
// the program and stops the clock when its line appears on the output: "InitGame: the module
// takes over" for the client, "floor: module loaded" for the floor. Wall time is spawn to line;
// CPU time is what every thread of the process has run by then (its CPU clock, in ns, read once
// the process is stopped at the line). The client runs at 1000 fps, so a frame it waits costs at
// most a millisecond. Also: the frame InitGame runs in, and the shared libraries each program
// loads before main with the loader's time.
// Both are killed once their line is read (the floor holds after it), so neither figure holds
// what a program does after its line, such as the runtime's clean-up at exit.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "spread.h"

extern char** environ;

namespace {

using hm::bench::spread;
using hm::bench::Spread;

struct Sample {
    double wallMs = 0, cpuMs = 0, peakMiB = 0;
    bool seen = false;
    int sharedLibraries = 0;  // mapped at the line
};

// The shared libraries a process has mapped so far, by file.
int sharedLibrariesOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> seen;
    for (std::string line; std::getline(in, line);) {
        auto slash = line.find('/');
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
        std::string file = line.substr(slash);
        if (std::find(seen.begin(), seen.end(), file) == seen.end()) seen.push_back(file);
    }
    return static_cast<int>(seen.size());
}

// The peak resident memory of a process so far, from the kernel's count (VmHWM).
double peakMiBOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// The CPU time of the whole process so far, threads that have ended included (a sum over the
// threads still listed in /proc/PID/task would leave those out), in ns through its CPU clock.
double cpuMsOf(pid_t pid) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Spawns argv with its output on a pipe and waits for a line holding `marker`.
Sample run(const std::vector<std::string>& args, const std::string& marker, const char* ldDebug = nullptr,
           std::string* ldOut = nullptr) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    if (ldDebug) {
        envText.push_back(std::string("LD_DEBUG=") + ldDebug);
        env.push_back(envText.back().data());
    }
    env.push_back(nullptr);
    pid_t pid = 0;
    auto t0 = std::chrono::steady_clock::now();
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    Sample s;
    if (rc != 0) {
        close(out[0]);
        return s;
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<std::size_t>(n));
        if (!s.seen && text.find(marker) != std::string::npos) {
            s.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // A thread that is running when its clock is read from outside shows only the time
            // up to its last accounting; stopped, the process shows all of it.
            if (!ldOut) {
                int status = 0;
                kill(pid, SIGSTOP);
                waitpid(pid, &status, WUNTRACED);
            }
            s.cpuMs = cpuMsOf(pid);
            s.peakMiB = peakMiBOf(pid);
            s.sharedLibraries = sharedLibrariesOf(pid);
            s.seen = true;
            if (!ldOut) kill(pid, SIGKILL);  // only the start is measured; our own child
        }
    }
    close(out[0]);
    waitpid(pid, nullptr, 0);
    if (ldOut) *ldOut = text;
    return s;
}

std::string loaderLine(const std::vector<std::string>& args, const std::string& marker) {
    std::string text;
    run(args, marker, "statistics", &text);
    long long cycles = 0;
    auto at = text.find("total startup time in dynamic loader:");
    if (at != std::string::npos) cycles = std::atoll(text.c_str() + at + 38);
    double mhz = 0;
    std::ifstream cpu("/proc/cpuinfo");
    for (std::string line; std::getline(cpu, line);)
        if (line.rfind("cpu MHz", 0) == 0) {
            mhz = std::atof(line.c_str() + line.find(':') + 1);
            break;
        }
    std::string libs;
    {
        FILE* p = popen(("LD_TRACE_LOADED_OBJECTS=1 '" + args[0] + "'").c_str(), "r");
        int n = 0;
        if (p) {
            char line[512];
            while (fgets(line, sizeof line, p)) n += std::string(line).find("=>") != std::string::npos;
            pclose(p);
        }
        libs = std::to_string(n);
    }
    char s[160];
    std::snprintf(s, sizeof s, "%s shared libraries, loader %.1f ms (%lld cycles at %.0f MHz)", libs.c_str(),
                  mhz > 0 ? cycles / mhz / 1000 : 0.0, cycles, mhz);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string build = argc > 1 ? argv[1] : HM_BUILD_DIR;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    const std::string client = build + "/hollowmere", floorExe = build + "/bench/mono_floor";
    const std::string module = build + "/desktop/Hollowmere_HotFix/Hollowmere_HotFix.dll";
    // Both programs are timed to their line and then killed: the floor holds after its (flushed)
    // line as the client runs on after its own.
    const std::vector<std::string> floorArgs = {floorExe, "--hold", module},
                                   embedArgs = {floorExe, "--hold", "--debug", "--host-api",
                                                build + "/managed/Hollowmere.Host.dll", module};
    const std::string clientMark = "InitGame: the module takes over", floorMark = "floor: module loaded";
    auto clientArgs = [&](int frames) {
        return std::vector<std::string>{client, "--frames", std::to_string(frames), "--fps", "1000"};
    };
    int frame = 0;
    for (int n = 1; n <= 8 && !frame; ++n) {
        std::string text;
        run(clientArgs(n), "hollowmere: ran", nullptr, &text);
        if (text.find(clientMark) != std::string::npos) frame = n;
    }
    std::printf("boot: InitGame runs %s of the desktop start (module files local)\n",
                frame ? ("within frame " + std::to_string(frame)).c_str() : "in none of the first 8 frames");
    std::vector<double> cw, cc, fw, fc, rw, rc, ew, ec, erc, cm, fm, rm;
    int clientLibraries = 0, floorLibraries = 0;
    run(clientArgs(1), clientMark);  // warm the file cache
    run(floorArgs, floorMark);
    run(embedArgs, floorMark);
    for (int i = 0; i < runs; ++i) {
        Sample c = run(clientArgs(1), clientMark), f = run(floorArgs, floorMark), e = run(embedArgs, floorMark);
        if (!c.seen || !f.seen || !e.seen) {
            std::fprintf(stderr, "boot: a run did not reach its line\n");
            return 1;
        }
        cw.push_back(c.wallMs), cc.push_back(c.cpuMs), fw.push_back(f.wallMs), fc.push_back(f.cpuMs);
        rw.push_back(c.wallMs / f.wallMs), rc.push_back(c.cpuMs / f.cpuMs);
        ew.push_back(e.wallMs), ec.push_back(e.cpuMs), erc.push_back(c.cpuMs / e.cpuMs);
        cm.push_back(c.peakMiB), fm.push_back(f.peakMiB), rm.push_back(c.peakMiB / f.peakMiB);
        clientLibraries = c.sharedLibraries, floorLibraries = f.sharedLibraries;
    }
    auto show = [](const char* what, const std::vector<double>& v, const char* unit) {
        Spread s = spread(v);
        std::printf("  %-38s %7.2f [%.2f-%.2f] %s\n", what, s.median, s.low, s.high, unit);
    };
    std::printf("boot: %d runs, alternating, median [min-max]\n", runs);
    show("client, spawn to InitGame, wall", cw, "ms");
    show("client, spawn to InitGame, cpu", cc, "ms");
    show("mono floor, spawn to static call, wall", fw, "ms");
    show("mono floor, spawn to static call, cpu", fc, "ms");
    show("client / mono floor, wall", rw, "x (goal <= 1.5)");
    show("client / mono floor, cpu", rc, "x (goal <= 1.5)");
    // What this embedding must add to the floor: script errors with file and line, the host API.
    show("floor + debug info + host API, wall", ew, "ms");
    show("floor + debug info + host API, cpu", ec, "ms");
    show("client / that floor, cpu", erc, "x");
    show("client, peak resident memory at InitGame", cm, "MiB");
    show("mono floor, peak resident memory at its line", fm, "MiB");
    show("client / mono floor, peak memory", rm, "x (goal <= 1.3)");
    std::printf("  before main: client %s\n", loaderLine(clientArgs(1), clientMark).c_str());
    std::printf("  before main: floor  %s\n", loaderLine({floorExe, module}, floorMark).c_str());
    std::printf("  mapped at the line: client %d shared libraries, floor %d\n", clientLibraries, floorLibraries);
    return 0;
}
