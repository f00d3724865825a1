// A program of this build (hollowmere unless told another) as a child process of a test, with its
// output (stdout and stderr) read line by line and its input from /dev/null or from a pipe the
// test holds; killed when the test lets go of it. Reads and the wait for the exit may be bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace hm::test {

#ifdef HM_HOLLOWMERE_EXE
inline const char* const kDefaultProgram = HM_HOLLOWMERE_EXE;
#else
inline const char* const kDefaultProgram = "";
#endif

// How a child is started besides its arguments.
struct Spawn {
    std::string program = kDefaultProgram;
    std::string cwd;
    bool inputPipe = false;              // standard input from a pipe the test writes to (else /dev/null)
    bool separateErrors = false;         // standard error read apart (errors), else mixed into output
    std::vector<std::string> extraEnv;   // NAME=VALUE added to the environment

    Spawn running(std::string p) const { Spawn s = *this; s.program = std::move(p); return s; }
    Spawn in(std::string dir) const { Spawn s = *this; s.cwd = std::move(dir); return s; }
    Spawn withInputPipe() const { Spawn s = *this; s.inputPipe = true; return s; }
    Spawn withErrorsApart() const { Spawn s = *this; s.separateErrors = true; return s; }
    Spawn withEnv(std::string e) const { Spawn s = *this; s.extraEnv.push_back(std::move(e)); return s; }
};

// The executable running with its output read line by line.
class Executable {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kForever{24 * 3600};

    explicit Executable(std::vector<std::string> args, const std::string& cwd = "") : Executable(args, Spawn().in(cwd)) {}
    Executable(std::vector<std::string> args, const Spawn& how) {
        args.insert(args.begin(), how.program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        for (auto& e : how.extraEnv) env.push_back(e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int out[2], err[2] = {-1, -1}, in[2] = {-1, -1};
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        if (how.separateErrors && ::pipe(err) != 0) throw std::runtime_error("pipe");
        if (how.inputPipe && ::pipe(in) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, how.separateErrors ? err[1] : out[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (how.separateErrors) posix_spawn_file_actions_addclose(&actions, err[0]);
        if (how.inputPipe) {
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
            posix_spawn_file_actions_addclose(&actions, in[1]);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        if (!how.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, how.cwd.c_str());
        // The child starts with the signals' default actions, whatever the test runner set.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attr, &all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        int rc = posix_spawn(&pid_, how.program.c_str(), &actions, &attr, argv.data(), envp.data());
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (how.separateErrors) ::close(err[1]);
        if (how.inputPipe) ::close(in[0]);
        if (rc != 0) throw std::runtime_error("spawn " + how.program);
        outFd_ = out[0];
        errFd_ = err[0];
        inFd_ = in[1];
    }
    ~Executable() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        for (int fd : {outFd_, errFd_, inFd_})
            if (fd >= 0) ::close(fd);
    }
    Executable(const Executable&) = delete;
    Executable& operator=(const Executable&) = delete;

    // Reads lines until one holds the fragment (true) or the output ends or the time is up (false).
    bool readUntil(const std::string& fragment, std::chrono::seconds within = kForever) {
        const auto deadline = Clock::now() + within;
        for (;;) {
            // Whole lines first, from what has been read already.
            for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
                std::string line = pending_.substr(0, nl + 1);
                pending_.erase(0, nl + 1);
                output += line;
                if (line.find(fragment) != std::string::npos) return true;
            }
            if (!readSome(deadline)) {
                output += pending_;
                bool found = pending_.find(fragment) != std::string::npos;
                pending_.clear();
                return found;
            }
        }
    }
    // Reads the rest of the output and waits for the exit; returns the exit status (128 + the
    // signal for a child a signal ended), or -1 when it has not ended in time (it is killed).
    int finish(std::chrono::seconds within = kForever) {
        const auto deadline = Clock::now() + within;
        readUntil("\x01never", within);
        if (Clock::now() >= deadline) return -1;
        return wait();
    }
    void signal(int sig) { ::kill(pid_, sig); }
    // Writes to the child's input (with Spawn::inputPipe).
    void type(const std::string& text) {
        if (inFd_ >= 0 && ::write(inFd_, text.data(), text.size()) < 0) throw std::runtime_error("write");
    }

    std::string output;  // what was read so far (with stderr, unless read apart)
    std::string errors;  // standard error, with Spawn::separateErrors

private:
    // Reads what is there of the output (and the errors) until the deadline; false at the end
    // of the output or when the time is up.
    bool readSome(Clock::time_point deadline) {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || outFd_ < 0) return false;
            pollfd p[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
            int r = ::poll(p, errFd_ >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            char buf[4096];
            if (errFd_ >= 0 && (p[1].revents & (POLLIN | POLLHUP))) {
                ssize_t n = ::read(errFd_, buf, sizeof buf);
                if (n > 0) errors.append(buf, static_cast<std::size_t>(n));
                if (n <= 0) ::close(errFd_), errFd_ = -1;
            }
            if (p[0].revents & (POLLIN | POLLHUP)) {
                ssize_t n = ::read(outFd_, buf, sizeof buf);
                if (n > 0) {
                    pending_.append(buf, static_cast<std::size_t>(n));
                    return true;
                }
                ::close(outFd_);
                outFd_ = -1;
                drainErrors(deadline);
                return false;
            }
        }
    }
    // The rest of the errors after the output has ended, until their end or the deadline.
    void drainErrors(Clock::time_point deadline) {
        while (errFd_ >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return;
            pollfd p{errFd_, POLLIN, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) continue;
            char buf[4096];
            ssize_t n = ::read(errFd_, buf, sizeof buf);
            if (n > 0) {
                errors.append(buf, static_cast<std::size_t>(n));
            } else {
                ::close(errFd_);
                errFd_ = -1;
            }
        }
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid_ = 0;
    int outFd_ = -1, errFd_ = -1, inFd_ = -1;
    std::string pending_;  // read, not yet a whole line
};

}  // namespace hm::test
