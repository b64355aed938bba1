#pragma once

// The viewer's command line: its arguments, of which the first names the file to open,
// and its one option of its own, --screenshot PATH, which is never taken for a file.

#include <QString>
#include <QStringList>

inline constexpr char ScreenshotOption[] = "--screenshot";

struct TCommandLine {
    QStringList Arguments;  // in order, the program's name not included
    QString ScreenshotPath; // empty unless --screenshot was given
    QString Error;          // empty unless the options were malformed
};

// arguments as QCoreApplication::arguments() gives them, the program's name first. The
// option may stand anywhere before a lone "--", after which everything is an argument.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The program's arguments as the system gave them, without the toolkit's own options
// (-platform NAME, -style NAME, -reverse …), which the application object takes out of
// the list only once it exists. The single-instance check runs before that.
QStringList ArgumentsWithoutToolkitOptions(int argc, char* argv[]);

// True when path names an existing regular file (or a link to one): what a first argument
// must name to be opened, by the window and by a second start alike. A folder, a pipe or a
// device is not a tileset file, and opening a pipe could block.
bool NamesExistingFile(const QString& path);
