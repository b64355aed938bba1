// tileset-thumbnailer: the preview of a tileset that file managers show; see --help.

#include "Thumbnail.h"
#include "core/ShownText.h"

#include <iostream>

// Error is looked at first, then Help, then Version, and the first one set ends the run before
// WriteThumbnail touches the input or output.
int main(int argc, char** argv)
{
    using namespace Thumbnail;
    const TThumbnailOptions options = ParseThumbnailArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.Error.empty()) {
        std::cerr << ProgramName << ": " << EscapedForTerminal(options.Error) << "\nTry '" << ProgramName << " --help'.\n";
        return static_cast<int>(TilesetExport::TStatus::Usage);
    }
    if (options.Help) {
        std::cout << ThumbnailHelpText();
        return 0;
    }
    if (options.Version) {
        std::cout << ProgramName << " " TNX_VERSION "\n";
        return 0;
    }
    const TilesetExport::TResult result = WriteThumbnail(options.Input, options.Output, options.Size);
    // The message depends on the error's text and the exit status on Status alone, so each is
    // passed on as WriteThumbnail gave it.
    if (!result.Error.empty())
        std::cerr << ProgramName << ": " << EscapedForTerminal(options.Input) << ": " << EscapedForTerminal(result.Error) << '\n';
    return static_cast<int>(result.Status);
}
