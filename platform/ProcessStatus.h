#pragma once

// Memory figures of a running process as Linux gives them in /proc/PID/status (VmRSS, the
// resident size; VmHWM, its peak): what the tests bound and the benchmark reports.

#include <cstdint>
#include <fstream>
#include <string>

// The value of field in kB for process ("self", or a process id); -1 where there is none.
inline int64_t StatusKb(const std::string& field, const std::string& process = "self")
{
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1));
    return -1;
}
