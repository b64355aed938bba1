#pragma once

// The console reporter of the benchmark programs, keeping what their closing tables need.

#include <benchmark/benchmark.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

// Prints as the console reporter does and keeps each benchmark's real and CPU time per
// iteration: the median of the repetitions, or the single run without them.
class TTimesReporter : public benchmark::ConsoleReporter {
public:
    struct TTimes {
        double Real = std::numeric_limits<double>::quiet_NaN();
        double Cpu = std::numeric_limits<double>::quiet_NaN();
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0)
                continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (single || median)
                FTimes[run.run_name.function_name] = {run.real_accumulated_time / double(run.iterations),
                                                      run.cpu_accumulated_time / double(run.iterations)};
        }
    }

    // NaN when a benchmark did not run (filtered out or failed).
    TTimes Times(const std::string& name) const
    {
        const auto found = FTimes.find(name);
        return found == FTimes.end() ? TTimes{} : found->second;
    }

private:
    std::map<std::string, TTimes> FTimes;
};
