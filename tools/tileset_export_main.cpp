// tileset-export: draws tileset files into PNG sheets; see --help.

#include "ToolStart.h"
#include "exporter/TilesetExport.h"
#include "platform/FileCommit.h"
#include "platform/ProgramIo.h"

#include <algorithm>
#include <iostream>

// Settles whatever needs no tileset first: usage errors, help and version, then whether the
// standard streams can serve the jobs. Only then are signal handling and binary output set up and
// the jobs run, whose status becomes the process's.
int main(int argc, char** argv)
{
    using namespace TilesetExport;
    UseConsoleText();
    const TOptions options = ParseArguments(ProgramArguments(argc, argv));
    const auto usage = [](const std::string& error) {
        return ToldUsageError(ProgramName, error, static_cast<int>(TStatus::Usage));
    };
    if (const auto ended = AnsweredAtStart(options, ProgramName, static_cast<int>(TStatus::Usage), HelpText, VersionText))
        return *ended;
    const bool toStandardOutput = std::any_of(options.Jobs.begin(), options.Jobs.end(),
                                              [](const TJob& job) { return job.Output == StandardOutput; });
    // Asked for Export alone, as descriptions are text, which a terminal can show.
    if (toStandardOutput && options.Mode == TOptions::TMode::Export && IsTerminal(stdout))
        return usage("standard output is a terminal; a PNG would only garble it (redirect it to a file or a pipe)");
    const bool fromStandardInput = std::any_of(options.Jobs.begin(), options.Jobs.end(),
                                               [](const TJob& job) { return job.Input == StandardInput; });
    // Asked in every mode left here, since a description reads its input too.
    if (fromStandardInput && IsTerminal(stdin))
        return usage("standard input is a terminal; pipe a tileset into it (or redirect it from a file)");
    // Ctrl-C or a termination in the middle of a write leaves no temporary file behind.
    FileCommit::RemoveTemporariesOnSignals();
    // On Windows, text mode would turn each 0A byte of a PNG into 0D 0A, so this comes before
    // RunJobs writes.
    SetBinaryMode(stdout);
    return RunJobs(options, std::cout, std::cerr, IsTerminal(stderr));
}
