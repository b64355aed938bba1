#pragma once

// The viewer's command line: its arguments, of which the first names the file to open, and
// its options of its own, which are never taken for a file: --screenshot PATH, --help and
// --version. Arguments are the system's bytes, so that a name that is not UTF-8 still names
// its file. Also how a Windows command line is cut into arguments.

#include <string>
#include <string_view>
#include <vector>

inline constexpr char ScreenshotOption[] = "--screenshot";

struct TCommandLine {
    std::vector<std::string> Arguments; // in order, the program's name not included
    std::string ScreenshotPath;         // empty unless --screenshot was given
    bool Help = false;                  // --help or -h: print the usage and end
    bool Version = false;               // --version: print the version and end
    std::string Error;                  // empty unless the options were malformed
};

// What --help and --version print, in UTF-8: the help of each edition names its own options
// and where its settings live.
enum class TEdition { Linux, Windows };
std::string HelpText(TEdition edition = TEdition::Linux);
std::string VersionText();

// arguments as the toolkit leaves them, the program's name first. The options may stand
// anywhere before a lone "--", after which everything is an argument. --screenshot without a
// path is an error, and nothing after it is read.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The program's arguments as the system gave them (the program's name first), without the Qt
// toolkit's own options (-platform NAME, -style NAME or -style=NAME, -reverse …, with one dash
// or two), which its application object takes out of the list only once it exists. The
// single-instance check runs before that. After a lone "--" nothing is taken out.
std::vector<std::string> ArgumentsWithoutToolkitOptions(const std::vector<std::string>& arguments);

// A Windows command line (as GetCommandLineW gives it) cut into its arguments, the program's
// name first: the characters U+0001 to U+0020 separate arguments; a double quote begins or
// ends a stretch in which they do not, and is itself dropped; there is no escape character,
// so a backslash is an ordinary character and a path cannot hold a double quote. A stretch
// of quotes with nothing between them ("") is an empty argument. The line ends at its end or
// at a U+0000.
std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view line);
