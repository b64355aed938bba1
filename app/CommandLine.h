#pragma once

// The viewer's command line as the Qt program takes it: the rules of core/CommandLine over
// the system's argument bytes, each argument carried as a path (names that are not UTF-8
// keep their bytes).

#include <QString>
#include <QStringList>

namespace ViewerCommandLine {

struct TParsed {
    QStringList Arguments;  // in order, the program's name not included
    QString ScreenshotPath; // empty unless --screenshot was given
    bool Help = false;      // --help or -h: print the usage and end
    bool Version = false;   // --version: print the version and end
    QString Error;          // empty unless the options were malformed
};

// What --help and --version print.
QString HelpText();
QString VersionText();

// arguments as ArgumentsWithoutToolkitOptions gives them, the program's name first. The
// options may stand anywhere before a lone "--", after which everything is an argument.
TParsed Parse(const QStringList& arguments);

// The program's arguments as the system gave them, without the toolkit's own options
// (-platform NAME, -style NAME or -style=NAME, -reverse …), which the application object
// takes out of the list only once it exists. The single-instance check runs before that.
QStringList ArgumentsWithoutToolkitOptions(int argc, char* argv[]);

} // namespace ViewerCommandLine

// True when path names an existing regular file (or a link to one): what a first argument
// must name to be opened, by the window and by a second start alike. A folder, a pipe or a
// device is not a tileset file, and opening a pipe could block.
bool NamesExistingFile(const QString& path);
