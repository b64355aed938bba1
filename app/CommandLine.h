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
