// tileset-import: puts edited tiles back into a tileset; see --help.

#include "exporter/TilesetImport.h"
#include "platform/FileCommit.h"
#include "platform/ProgramIo.h"

#include <iostream>

int main(int argc, char** argv)
{
    using namespace TilesetImport;
    const TOptions options = ParseArguments(ProgramArguments(argc, argv));
    if (!options.Error.empty()) {
        std::cerr << ProgramName << ": " << options.Error << "\nTry '" << ProgramName << " --help'.\n";
        return static_cast<int>(TStatus::Usage);
    }
    if (options.Mode == TOptions::TMode::Help) {
        std::cout << HelpText();
        return 0;
    }
    if (options.Mode == TOptions::TMode::Version) {
        std::cout << VersionText();
        return 0;
    }
    // Ctrl-C or a termination in the middle of a write leaves no temporary file behind.
    FileCommit::RemoveTemporariesOnSignals();
    return Run(options, std::cout, std::cerr);
}
