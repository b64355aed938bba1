// tileset-sample: writes a sample tileset; see --help.

#include "SampleTileset.h"

#include "core/ShownText.h"
#include "platform/AnsiText.h"
#include "platform/ProgramIo.h"

#include <exception>
#include <iostream>

// Parses the arguments, builds the sample in memory and writes it out. Ends with 2 for wrong
// arguments, 1 when building or writing throws, and 0 otherwise, help included.
int main(int argc, char** argv)
{
    const Sample::TSampleOptions options =
        Sample::ParseSampleArguments(ProgramArguments(argc, argv));
    if (!options.Error.empty()) {
        std::cerr << "tileset-sample: " << EscapedForTerminal(options.Error) << "\nTry 'tileset-sample --help'.\n";
        return 2;
    }
    if (options.Help) {
        std::cout << Sample::SampleHelpText();
        return 0;
    }
    // The sample is built inside the try as well, as WriteFile's argument, so the line starting
    // with "Wrote" appears only once both steps have succeeded.
    try {
        TilesetWriter::WriteFile(options.Output,
                                 Sample::SampleFile(options.Tiles, options.VersionWord, options.Title).Serialize());
    } catch (const std::exception& e) {
        std::cerr << "tileset-sample: " << EscapedForTerminal(e.what()) << '\n';
        return 1;
    }
    std::cout << "Wrote " << EscapedForTerminal(options.Output) << ": " << options.Tiles << " tiles, version "
              << TilesetFormat::VersionLabel(TilesetFormat::MaxTilesOf(options.VersionWord)) << ", title \""
              << EscapedForTerminal(AnsiToUtf8(options.Title)) << "\"\n";
    return 0;
}
