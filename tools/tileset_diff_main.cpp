// tileset-diff: which tiles and palette entries differ between two tilesets; see --help.

#include "exporter/TilesetDiff.h"
#include "platform/FileCommit.h"
#include "platform/ProgramIo.h"

#include <iostream>

int main(int argc, char** argv)
{
    using namespace TilesetDiff;
    const TOptions options = ParseArguments(ProgramArguments(argc, argv));
    if (!options.Error.empty()) {
        std::cerr << ProgramName << ": " << TerminalText(options.Error) << "\nTry '" << ProgramName << " --help'.\n";
        return static_cast<int>(TStatus::Trouble);
    }
    if (options.Mode == TOptions::TMode::Help) {
        std::cout << HelpText();
        return 0;
    }
    if (options.Mode == TOptions::TMode::Version) {
        std::cout << VersionText();
        return 0;
    }
    FileCommit::RemoveTemporariesOnSignals();
    return Run(options, std::cout, std::cerr);
}
