#pragma once

// Fresh processes for the benchmarks: starting a child and reading what it prints, the timed
// opens a child does, and the medians over many children. Shared by tnx_bench (the cold open)
// and tnx_bench_firstframe (the cold open and the first frames). No Qt.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Runs args (the program first, started without a shell) and returns what it prints on
// standard output. environment: its NAME=value entries, or null for this process's own.
// Throws when it cannot be started, fails, or is still running after timeout (it is then
// killed). cpuSeconds, when given, receives the CPU time the child used, its kernel time
// included.
std::string ChildOutput(std::vector<std::string> args, const std::vector<std::string>* environment = nullptr,
                        std::chrono::seconds timeout = std::chrono::seconds(120), double* cpuSeconds = nullptr);

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The CPU time of this process, all threads and the kernel's time included, in seconds.
double ProcessCpuSeconds();

// CLOCK_MONOTONIC in seconds: one clock for every process of the machine.
double MonotonicSeconds();

// What a child that times its opens reports.
struct TChildResult {
    double Wall = 0, Cpu = 0; // seconds, of the last open
    long PeakKb = 0, ResidentKb = 0;
};

// The child's side: opens each path in turn with open, as a freshly started viewer would, and
// prints the wall and CPU seconds of the last open, the peak and the final resident size.
// Returns the child's exit code: 1 when an open fails.
int RunTimedOpens(int count, char** paths, const std::function<bool(const char* path)>& open);

// Starts args (a program that ends in RunTimedOpens) and reads what it reports.
TChildResult RunTimedChild(std::vector<std::string> args);

// The median over samples children of each figure.
TChildResult ColdMedian(const std::vector<std::string>& args, int samples);
