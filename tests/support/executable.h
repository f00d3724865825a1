// The hollowmere executable as a child process of a test, with its output (stdout and stderr)
// read line by line and its input from /dev/null; killed when the test lets go of it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace hm::test {

// The executable running with its output (stdout and stderr) read line by line.
class Executable {
public:
    explicit Executable(std::vector<std::string> args, const std::string& cwd = "") {
        std::string program = HM_HOLLOWMERE_EXE;
        std::vector<char*> argv = {program.data()};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        if (posix_spawn(&pid_, HM_HOLLOWMERE_EXE, &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~Executable() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_) std::fclose(out_);
    }
    // Reads lines until one holds the fragment (true) or the output ends (false).
    bool readUntil(const std::string& fragment) {
        char line[4096];
        while (std::fgets(line, sizeof line, out_)) {
            output += line;
            if (std::string(line).find(fragment) != std::string::npos) return true;
        }
        return false;
    }
    // Reads the rest of the output and waits for the exit; returns the exit status.
    int finish() {
        readUntil("\x01never");
        return wait();
    }
    void signal(int sig) { ::kill(pid_, sig); }

    std::string output;

private:
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid_ = 0;
    std::FILE* out_ = nullptr;
};

}  // namespace hm::test
