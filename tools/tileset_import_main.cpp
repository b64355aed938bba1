// tileset-import: puts edited tiles back into a tileset; see --help.

#include "ToolStart.h"
#include "exporter/TilesetImport.h"
#include "platform/FileCommit.h"
#include "platform/ProgramIo.h"

#include <iostream>

int main(int argc, char** argv)
{
    using namespace TilesetImport;
    UseConsoleText();
    const TOptions options = ParseArguments(ProgramArguments(argc, argv));
    if (const auto ended = AnsweredAtStart(options, ProgramName, static_cast<int>(TStatus::Usage), HelpText, VersionText))
        return *ended;
    // Ctrl-C or a termination in the middle of a write leaves no temporary file behind.
    FileCommit::RemoveTemporariesOnSignals();
    return Run(options, std::cout, std::cerr);
}
