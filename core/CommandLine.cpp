/*
 * Turns a command line into what the viewer acts on, in steps that pass plain lists of strings and
 * share no state. SplitWindowsCommandLine cuts one UTF-16 line into a list,
 * ArgumentsWithoutToolkitOptions drops Qt's options but keeps the program's name first, and
 * ParseCommandLine skips that first entry and sorts the rest into options and arguments. A
 * filtered list can therefore go straight into the parser, its lone "--" included.
 */
#include "CommandLine.h"

#include <algorithm>
#include <array>

namespace {

// The options Qt's application objects take for themselves, with one or two dashes.
constexpr std::array<std::string_view, 16> ToolkitOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "style", "stylesheet", "session", "display", "geometry", "name", "title",
    "visual", "qmljsdebugger",
};

// The options the toolkit also takes as -NAME=VALUE, in one argument.
constexpr std::array<std::string_view, 2> ToolkitOptionsWithJoinedValue = {"style", "stylesheet"};

constexpr std::array<std::string_view, 6> ToolkitFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Strips one or two leading dashes. Empty means "not an option": a plain file name, "-" and "--"
// all give it, and the caller tests for it before any lookup.
std::string_view OptionName(std::string_view argument)
{
    if (argument.starts_with("--"))
        return argument.substr(2);
    if (argument.starts_with('-'))
        return argument.substr(1);
    return {};
}

} // namespace

std::vector<std::string> ArgumentsWithoutToolkitOptions(const std::vector<std::string>& arguments)
{
    std::vector<std::string> result;
    bool options = true;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The program's name at index 0 is never looked up, and after a lone "--" the empty name
        // makes every check below fail, so the argument is kept.
        const std::string_view name = i > 0 && options ? OptionName(argument) : std::string_view();
        if (argument == "--")
            options = false;
        // The value goes with its option, whatever it looks like. An option that comes last has no
        // value to take and stays in the list.
        if (!name.empty() && Contains(ToolkitOptionsWithValue, name) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        if (!name.empty() && Contains(ToolkitFlags, name))
            continue;
        // "-style=fusion" has the name "style=fusion", which is cut at the '=' to "style" for the
        // lookup.
        if (!name.empty() && name.find('=') != std::string_view::npos &&
            Contains(ToolkitOptionsWithJoinedValue, name.substr(0, name.find('='))))
            continue;
        result.push_back(argument);
    }
    return result;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCommandLine result;
    bool options = true;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only the first "--" is swallowed; a second one is an ordinary argument.
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == ScreenshotOption) {
            if (i + 1 == arguments.size()) {
                result.Error = std::string(ScreenshotOption) + " needs the path of the PNG file to write";
                return result;
            }
            // The next argument is the path even if it starts with a dash, so "--screenshot
            // --help" writes to "--help" and prints no help.
            result.ScreenshotPath = arguments[++i];
        } else if (options && (argument == "--help" || argument == "-h")) {
            result.Help = true;
        } else if (options && argument == "--version") {
            result.Version = true;
        } else {
            // An option not known above also ends up here, as an argument.
            result.Arguments.push_back(argument);
        }
    }
    return result;
}

std::string HelpText(TEdition edition)
{
    if (edition == TEdition::Windows)
        return R"(Usage: TileSetViewer [FILE.tnx]
       TileSetViewer --register-file-type | --unregister-file-type

Shows every tile of a Tarnix tileset, ten to a row, in one window. FILE is opened as
soon as the window appears; a FILE that does not exist is reported. While a viewer is
open, a second start hands FILE to it and ends.

Options:
  --register-file-type     open .tnx files with this TileSetViewer.exe, for this user
                           only (no administrator rights), and end
  --unregister-file-type   take that back and end
  -h, --help               print this help and end
  --version                print the version and end
  --                       every argument after it is a file

The window's size, position, state and view settings and the recent files are kept in
the registry under HKEY_CURRENT_USER\Software\Orlundsoft\TarnixTileSetViewer.
)";
    return R"(Usage: TileSetViewer [FILE.tnx]
       TileSetViewer --screenshot OUTPUT.png [FILE.tnx]

Shows every tile of a Tarnix tileset, ten to a row, in one window. FILE is opened as
soon as the window appears; a FILE that does not exist is reported. While a viewer is
open, a second start hands FILE to it and ends.

Options:
  --screenshot OUTPUT.png  render the window with FILE opened to OUTPUT.png and end,
                           without reading or writing any settings; without a
                           display the window is rendered offscreen
  -h, --help               print this help and end
  --version                print the version and end
  --                       every argument after it is a file

The window's size, position and state are kept in
$XDG_CONFIG_HOME/Orlundsoft/TarnixTileSetViewer.conf (default ~/.config/...).
)";
}

std::string VersionText()
{
    return std::string("TileSetViewer ") + TNX_VERSION + "\n";
}

std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view line)
{
    // Without a U+0000 find gives npos, and substr then keeps the whole line.
    line = line.substr(0, line.find(u'\0'));
    std::vector<std::u16string> arguments;
    size_t i = 0;
    while (true) {
        while (i < line.size() && line[i] <= u' ')
            ++i;
        // Checked after the separators are skipped, so trailing spaces add no empty argument.
        if (i == line.size())
            return arguments;
        std::u16string argument;
        bool quoted = false;
        // Quotes may open and close inside an argument: a"b c"d becomes ab cd. A pair of quotes
        // alone still enters the loop and yields an empty argument, and an unclosed quote runs to
        // the end of the line.
        for (; i < line.size() && (quoted || line[i] > u' '); ++i) {
            if (line[i] == u'"')
                quoted = !quoted;
            else
                argument += line[i];
        }
        arguments.push_back(std::move(argument));
    }
}
