#pragma once

// Memory figures of a running process: the resident size (VmRSS) and its peak (VmHWM), in
// kB, as Linux gives them in /proc/PID/status, or from the process memory counters on
// Windows (working set and its peak): what the tests bound and the benchmark reports.

#include <cstdint>
#include <string>

#ifdef _WIN32
#define PSAPI_VERSION 2 // the counters through kernel32, no psapi.dll
#include <windows.h>
#include <psapi.h>
#else
#include <fstream>
#endif

// The value of field in kB for process ("self", or a process id); -1 where there is none.
inline int64_t StatusKb(const std::string& field, const std::string& process = "self")
{
#ifdef _WIN32
    HANDLE handle = process == "self" ? ::GetCurrentProcess()
                                      : ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                                      static_cast<DWORD>(std::stoul(process)));
    if (!handle)
        return -1;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    const bool known = ::GetProcessMemoryInfo(handle, &counters, sizeof counters);
    if (process != "self")
        ::CloseHandle(handle);
    if (!known)
        return -1;
    if (field == "VmRSS")
        return static_cast<int64_t>(counters.WorkingSetSize / 1024);
    if (field == "VmHWM")
        return static_cast<int64_t>(counters.PeakWorkingSetSize / 1024);
    return -1;
#else
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1));
    return -1;
#endif
}

// Sets this process's peak resident size back to its current size, where the system allows
// it (Linux: 5 written to clear_refs); false where it cannot, as on Windows, whose peak
// working set only grows.
inline bool ResetPeakMemory()
{
#ifdef _WIN32
    return false;
#else
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
#endif
}
