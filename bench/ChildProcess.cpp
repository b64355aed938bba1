/*
 * Measures work in fresh processes. ColdMedian starts one child per sample through RunTimedChild,
 * which parses the line ChildOutput collects from the child's standard output. RunTimedOpens
 * prints a line of just that shape (wall seconds, CPU seconds, peak, resident), so its printf and
 * the extraction in RunTimedChild have to change together. A child that fails or overruns its time
 * surfaces as std::runtime_error and ends the run.
 */
#include "ChildProcess.h"

#include "platform/ProcessStatus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <stdexcept>

extern char** environ;

std::string ChildOutput(std::vector<std::string> args, const std::vector<std::string>* environment,
                        std::chrono::seconds timeout, double* cpuSeconds)
{
    // The pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // A null environment passes on this process's own, while an empty list starts the child with
    // no variables.
    std::vector<std::string> envCopy = environment ? *environment : std::vector<std::string>{};
    std::vector<char*> envp;
    for (std::string& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec, so that the child holds the pipe as its standard output alone.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the write end still open here, read would never see end of file once the child exits.
    close(pipeFds[1]);
    std::string out;
    bool late = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (spawned == 0) {
        // Taken afresh from a fixed deadline, so output that trickles in buys no extra time: 4 s
        // into a timeout of 10 s, poll waits at most 6000 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{pipeFds[0], POLLIN, 0};
        const int polled = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            late = true;
            kill(pid, SIGKILL);
            break;
        }
        char buffer[256];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        out.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // The order matters: without a spawned child there is nothing to wait for, and wait4 has to
    // reap even a killed one before status and usage mean anything.
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || late || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + (late ? ": still running, killed" : ": the child failed"));
    if (cpuSeconds)
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return out;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double MonotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int RunTimedOpens(int count, char** paths, const std::function<bool(const char* path)>& open)
{
    double wall = 0, cpu = 0;
    for (int i = 0; i < count; ++i) {
        const double wallStart = MonotonicSeconds();
        const double cpuStart = ProcessCpuSeconds();
        if (!open(paths[i]))
            return 1;
        // Assigned, not summed: with three paths the times printed are the third's alone, while
        // the peak covers the whole life of the process.
        cpu = ProcessCpuSeconds() - cpuStart;
        wall = MonotonicSeconds() - wallStart;
    }
    std::printf("%.9f %.9f %ld %ld\n", wall, cpu, long(StatusKb("VmHWM")), long(StatusKb("VmRSS")));
    return 0;
}

TChildResult RunTimedChild(std::vector<std::string> args)
{
    TChildResult r;
    if (!(std::istringstream(ChildOutput(std::move(args))) >> r.Wall >> r.Cpu >> r.PeakKb >> r.ResidentKb))
        throw std::runtime_error("the open child reported nothing");
    return r;
}

TChildResult ColdMedian(const std::vector<std::string>& args, int samples)
{
    std::vector<double> wall, cpu;
    std::vector<long> peak, resident;
    for (int i = 0; i < samples; ++i) {
        const TChildResult r = RunTimedChild(args);
        wall.push_back(r.Wall);
        cpu.push_back(r.Cpu);
        peak.push_back(r.PeakKb);
        resident.push_back(r.ResidentKb);
    }
    // Each median is taken on its own, so the result may pair one sample's wall time with
    // another's peak.
    return {Median(wall), Median(cpu), Median(peak), Median(resident)};
}
