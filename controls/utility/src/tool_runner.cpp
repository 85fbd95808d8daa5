/*
 * Runs a program through posix_spawnp with its standard output on a pipe, then reads that pipe and
 * waits for the exit within one shared deadline. SpawnSetup prepares the child's descriptors and
 * signal state for one spawn. collectOutput drains the pipe until end of file or the deadline, and
 * awaitExit reaps the child, killing it once the same deadline has passed. The parent must close
 * its write end before reading, or end of file never comes.
 */
#include "tool_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace quarvo::utility {

namespace {

// One budget covers both reading output and waiting for the exit, measured from just after the
// spawn.
constexpr auto kTimeLimit = std::chrono::seconds(15);
// Output beyond 1 MiB is read but dropped.
constexpr size_t kOutputCap = size_t{1} << 20;

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A past deadline yields 0, which makes poll return at once.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

class SpawnSetup {
  public:
    explicit SpawnSetup(int outputFd) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        // The duplicate on descriptor 1 does not carry the pipe's close-on-exec flag, so the child
        // keeps its standard output while the original pipe descriptors close at exec.
        posix_spawn_file_actions_adddup2(&actions_, outputFd, 1);
        posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // The child starts with no blocked signals and with SIGPIPE at its default action,
        // whatever the calling process has set.
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &pipeSignal);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Reads the tool's output until it closes it or the deadline passes.
void collectOutput(int fd, Clock::time_point deadline, std::string& output) {
    char buffer[4096];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, millisecondsUntil(deadline));
        if (ready == 0) {
            return;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        // Reading continues past the cap so the tool is not blocked on a full pipe; the surplus
        // bytes are discarded.
        const size_t room = kOutputCap - std::min(kOutputCap, output.size());
        output.append(buffer, std::min(room, static_cast<size_t>(got)));
    }
}

// The exit status of the child, killing it when it outlives the deadline.
int awaitExit(pid_t child, Clock::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            return -1;
        }
        if (Clock::now() >= deadline) {
            kill(child, SIGKILL);
            // Reaping after the kill leaves no zombie behind.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal reports -1, the same as one that timed out.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ToolResult runTool(const std::vector<std::string>& argv) {
    ToolResult result;
    if (argv.empty() || argv.front().empty()) {
        return result;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return result;
    }
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        // The pointers borrow the strings of argv, which outlive the spawn.
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    pid_t child = -1;
    int spawned = 0;
    {
        SpawnSetup setup(pipeFds[1]);
        spawned = posix_spawnp(&child, arguments[0], setup.actions(), setup.attributes(),
                               arguments.data(), environ);
    }
    // The parent's copy of the write end must be closed, or collectOutput would see no end of file
    // after the tool exits.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    result.started = true;
    const Clock::time_point deadline = Clock::now() + kTimeLimit;
    collectOutput(pipeFds[0], deadline, result.output);
    close(pipeFds[0]);
    result.exitCode = awaitExit(child, deadline);
    return result;
}

}  // namespace quarvo::utility
