#pragma once

// What every command-line tool does before its own work: a usage error told with its status
// (escaped, as an argument is the user's text and may hold anything), --help and --version
// answered.

#include "core/ShownText.h"

#include <iostream>
#include <optional>
#include <string>

inline int ToldUsageError(const char* program, const std::string& error, int status)
{
    std::cerr << program << ": " << EscapedForTerminal(error) << "\nTry '" << program << " --help'.\n";
    return status;
}

// The status to end with at once, or none when the tool's own work is to run.
template <typename TOptions>
std::optional<int> AnsweredAtStart(const TOptions& options, const char* program, int usageStatus,
                                   std::string (*help)(), std::string (*version)())
{
    if (!options.Error.empty())
        return ToldUsageError(program, options.Error, usageStatus);
    if (options.Mode == TOptions::TMode::Help) {
        std::cout << help();
        return 0;
    }
    if (options.Mode == TOptions::TMode::Version) {
        std::cout << version();
        return 0;
    }
    return std::nullopt;
}
