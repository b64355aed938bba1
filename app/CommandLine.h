#pragma once

// The viewer's command line: its arguments, of which the first names the file to open,
// and its one option of its own, --screenshot PATH, which is never taken for a file.
// Qt's own options (-platform …) are gone before this sees the list.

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
