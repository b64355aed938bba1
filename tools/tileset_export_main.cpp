// tileset-export: draws tileset files into PNG sheets; see --help.

#include "TilesetExport.h"

#include <iostream>

int main(int argc, char** argv)
{
    using namespace TilesetExport;
    const TOptions options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.Error.empty()) {
        std::cerr << "tileset-export: " << options.Error << "\nTry 'tileset-export --help'.\n";
        return static_cast<int>(TStatus::Usage);
    }
    if (options.Mode == TOptions::TMode::Help) {
        std::cout << HelpText();
        return 0;
    }
    return RunJobs(options, std::cout, std::cerr);
}
