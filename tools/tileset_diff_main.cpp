// tileset-diff: which tiles and palette entries differ between two tilesets; see --help.

#include "ToolStart.h"
#include "exporter/TilesetDiff.h"
#include "platform/FileCommit.h"
#include "platform/ProgramIo.h"

#include <iostream>

int main(int argc, char** argv)
{
    using namespace TilesetDiff;
    UseConsoleText();
    const TOptions options = ParseArguments(ProgramArguments(argc, argv));
    if (const auto ended = AnsweredAtStart(options, ProgramName, static_cast<int>(TStatus::Trouble), HelpText, VersionText))
        return *ended;
    FileCommit::RemoveTemporariesOnSignals();
    return Run(options, std::cout, std::cerr);
}
