// The program: the application object, the main window, the message loop.

#include "app/CommandLine.h"
#include "app/Screenshot.h"
#include "app/TileSetVieverU.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(DesktopFileName));
    QApplication::setWindowIcon(QIcon(QString::fromUtf8(IconResource)));

    const TCommandLine commandLine = ParseCommandLine(QCoreApplication::arguments());
    if (!commandLine.Error.isEmpty()) {
        std::fprintf(stderr, "TileSetViewer: %s\n", qPrintable(commandLine.Error));
        return 2;
    }

    // The single-instance check belongs here, before the window exists: a second start
    // hands its first argument to the running viewer and ends.

    TForm58 form(commandLine.Arguments);
    form.show();
    int exitCode = 0; // a viewer run always ends with 0
    if (!commandLine.ScreenshotPath.isEmpty()) {
        GrabWhenOpened(form, commandLine.ScreenshotPath, [&](const TScreenshotReport& report) {
            for (const QString& message : report.Messages)
                std::fprintf(stderr, "TileSetViewer: %s\n", qPrintable(message));
            if (!report.Saved) {
                std::fprintf(stderr, "TileSetViewer: cannot write %s\n", qPrintable(commandLine.ScreenshotPath));
                exitCode = 1;
            }
            // The end still stores the window's placement, and a failure there puts up a box.
            CloseMessageBoxesUnattended(
                [](const QString& text) { std::fprintf(stderr, "TileSetViewer: %s\n", qPrintable(text)); });
            QCoreApplication::quit();
        });
    }
    QApplication::exec();
    return exitCode;
}
