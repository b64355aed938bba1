// The program: one viewer per user, the application object, the main window, the message
// loop, and the orderly end.

#include "app/CommandLine.h"
#include "app/Screenshot.h"
#include "app/SingleInstance.h"
#include "app/TileSetVieverU.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int TerminationPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    (void)!::write(TerminationPipe[1], &byte, 1);
}

// A session that logs out or a `kill` ends the viewer the orderly way, as closing its window
// does: the message loops end, the window is destroyed and stores its placement, exit code 0.
void EndOnTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, TerminationPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(TerminationPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        (void)!::read(TerminationPipe[0], &byte, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    const TCommandLine commandLine = ParseCommandLine(ArgumentsWithoutToolkitOptions(argc, argv));
    if (!commandLine.Error.isEmpty()) {
        std::fprintf(stderr, "TileSetViewer: %s\n", qPrintable(commandLine.Error));
        return 2;
    }
    // A screenshot run renders its own window and ends; it is no viewer to hand files to.
    const bool screenshot = !commandLine.ScreenshotPath.isEmpty();
    if (!screenshot)
        CheckSingleInstance(commandLine.Arguments); // returns in the first instance only

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(DesktopFileName));
    QApplication::setWindowIcon(QIcon(QString::fromUtf8(IconResource)));
    EndOnTerminationSignals();

    int exitCode = 0; // a viewer run always ends with 0
    {
        TForm58 form(commandLine.Arguments);
        if (!screenshot && ListensForHandOffs())
            form.ListenForHandOffs(InstanceSocketPath(), InstanceMutex != nullptr, TakeEarlyListener());
        form.show();
        if (screenshot) {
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
    } // the window is destroyed first, then the mutex is closed
    CloseInstanceMutex();
    return exitCode;
}
